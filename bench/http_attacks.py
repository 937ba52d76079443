#!/usr/bin/env python3
"""The reference server's HTTP side against one hostile host (127.0.0.2), as an attacker on the
same machine would try it: overlapping ranges, a huge body, huge headers, trickled headers.
Prints the server's resident memory after each attack and how long normal requests from
127.0.0.1 took during the trickle. Usage: bench/http_attacks.py BUILD_DIR"""
import os, socket, subprocess, sys, tempfile, threading, time, urllib.request

ATTACKER = "127.0.0.2"


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def connect(port):
    s = socket.socket()
    s.bind((ATTACKER, 0))
    s.connect(("127.0.0.1", port))
    return s


def drain(s, limit=None):
    got = 0
    s.settimeout(5)
    try:
        while True:
            chunk = s.recv(1 << 16)
            if not chunk:
                break
            got += len(chunk)
            if limit and got >= limit:
                break
    except OSError:
        pass
    return got


def push(s, chunk, most):
    """Sends `chunk` over and over up to `most` bytes or until the server stops taking them."""
    sent = 0
    try:
        s.settimeout(2)
        while sent < most:
            sent += s.send(chunk)
    except OSError:
        pass
    return sent


def normal_get(port):
    start = time.monotonic()
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{port}/ServerConfig.json", timeout=5).read()
        return time.monotonic() - start
    except OSError:
        return None


def main():
    build = sys.argv[1]
    work = tempfile.mkdtemp(prefix="pawarena-http-attacks-")
    content = os.path.join(work, "content")
    os.makedirs(content)
    with open(os.path.join(content, "big.bin"), "wb") as f:
        f.write(b"b" * (1 << 20))
    ready = open(os.path.join(work, "ready"), "w+")
    server = subprocess.Popen([os.path.join(build, "server", "pawarena-server"), "--game-port", "0", "--http-port", "0",
                               "--data-dir", os.path.join(work, "data"), "--content-dir", content, "--quiet"],
                              stdout=ready)
    port = None
    for _ in range(200):
        ready.seek(0)
        words = ready.read().split()
        if len(words) >= 6:
            port = int(words[5])
            break
        time.sleep(0.05)
    try:
        print(f"start: server resident {rss_mb(server.pid):.1f} MB")

        s = connect(port)
        ranges = ",".join(["0-1048575"] * 200)
        s.sendall(f"GET /big.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\nRange: bytes={ranges}\r\n\r\n".encode())
        got = drain(s)
        s.close()
        print(f"200 overlapping ranges of 1 MB: {got / 1e6:.2f} MB answered, server resident {rss_mb(server.pid):.1f} MB")

        s = connect(port)
        s.sendall(b"POST /store/login HTTP/1.1\r\nHost: x\r\nContent-Length: 200000000\r\n\r\n")
        sent = push(s, b"x" * (1 << 20), 200_000_000)
        s.close()
        print(f"200 MB POST: {sent / 1e6:.1f} MB taken before the close, server resident {rss_mb(server.pid):.1f} MB")

        s = connect(port)
        s.sendall(b"GET /ServerConfig.json HTTP/1.1\r\nHost: x\r\n")
        sent = push(s, (b"X-Filler: " + b"h" * 1000 + b"\r\n") * 64, 100_000_000)
        s.settimeout(2)
        try:
            status = s.recv(200).split(b"\r\n")[0].decode()
        except OSError:
            status = "(closed)"
        s.close()
        print(f"100 MB of headers: {sent / 1e6:.2f} MB taken, answer {status!r}, "
              f"server resident {rss_mb(server.pid):.1f} MB")

        trickles = []
        for _ in range(16):
            t = connect(port)
            t.sendall(b"GET /ServerConfig.json HTTP/1.1\r\n")
            trickles.append(t)
        stop = threading.Event()

        def trickle():
            n = 0
            while not stop.wait(2):
                n += 1
                for t in trickles:
                    try:
                        t.send(f"X-{n}: 1\r\n".encode())
                    except OSError:
                        pass
        thread = threading.Thread(target=trickle)
        thread.start()
        times = []
        for _ in range(5):
            times.append(normal_get(port))
            time.sleep(0.5)
        time.sleep(10)
        open_after = 0
        for t in trickles:
            t.setblocking(False)
            try:
                t.recv(1)  # b"": closed by the server
            except BlockingIOError:
                open_after += 1
            except OSError:
                pass
        stop.set()
        thread.join()
        shown = ", ".join("timeout" if x is None else f"{x * 1000:.1f} ms" for x in times)
        print(f"16 trickling connections (a header line every 2 s): 5 normal GETs took {shown}; "
              f"{open_after} of 16 still open after 12.5 s; server resident {rss_mb(server.pid):.1f} MB")
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
