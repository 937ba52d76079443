"""What the scripted game servers of the end-to-end runs share: server frames whose bodies
pawarena-wire encodes, the client's frames read off a connection, and a loopback listener that
writes its port to a file for the runner."""
import json
import socket
import struct
import subprocess
import threading


class Frames:
    def __init__(self, wire):
        self.wire = wire

    def body(self, msg_id, kind, value):
        out = subprocess.run([self.wire, "encode", "--id", str(msg_id), "--type", kind, "--json", json.dumps(value)],
                             capture_output=True, text=True, check=True).stdout.split()[-1]
        return bytes.fromhex(out)[4:]  # past the client frame's length and identifier

    def frame(self, msg_id, kind=None, value=None, code=0):
        data = self.body(msg_id, kind, value) if kind else b""
        return struct.pack("<HHH", 6 + len(data), msg_id, code) + data


def client_frames(conn):
    """Yields (identifier, body) of each client frame until the peer closes."""
    pending = b""
    while True:
        data = conn.recv(4096)
        if not data:
            return
        pending += data
        while len(pending) >= 4:
            length = struct.unpack(">H", pending[:2])[0]
            if len(pending) < 2 + length:
                break
            msg_id = struct.unpack("<H", pending[2:4])[0]
            request = pending[4:2 + length]
            pending = pending[2 + length:]
            yield msg_id, request


def serve_forever(port_file, serve):
    """Listens on a free loopback port, writes it to port_file, and runs serve(conn) per connection."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    with open(port_file, "w") as f:
        f.write(str(listener.getsockname()[1]))
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()
