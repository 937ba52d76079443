// A KCP echo peer on loopback, built from Debian's Go KCP package: every whole message
// received is sent back as one message. The conversation id is taken from the first
// datagram. Prints the UDP port it listens on, then serves until stdin closes.
package main

import (
	"encoding/binary"
	"fmt"
	"net"
	"os"
	"time"

	kcp "github.com/xtaci/kcp-go"
)

func main() {
	conn, err := net.ListenUDP("udp4", &net.UDPAddr{IP: net.IPv4(127, 0, 0, 1), Port: 0})
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	fmt.Println(conn.LocalAddr().(*net.UDPAddr).Port)

	go func() {
		buf := make([]byte, 1)
		for {
			if _, err := os.Stdin.Read(buf); err != nil {
				os.Exit(0)
			}
		}
	}()

	var session *kcp.KCP
	var peer *net.UDPAddr
	datagram := make([]byte, 65536)
	message := make([]byte, 1<<20)
	for {
		conn.SetReadDeadline(time.Now().Add(5 * time.Millisecond))
		n, from, err := conn.ReadFromUDP(datagram)
		if err == nil && n >= 24 {
			if session == nil {
				conv := binary.LittleEndian.Uint32(datagram[:4])
				session = kcp.NewKCP(conv, func(buf []byte, size int) {
					conn.WriteToUDP(buf[:size], peer)
				})
				session.NoDelay(1, 10, 2, 1)
				session.WndSize(128, 128)
				session.SetMtu(470)
			}
			peer = from
			session.Input(datagram[:n], true, false)
		}
		if session == nil {
			continue
		}
		for {
			size := session.PeekSize()
			if size < 0 {
				break
			}
			got := session.Recv(message[:size])
			if got < 0 {
				break
			}
			session.Send(message[:got])
		}
		session.Update()
	}
}
