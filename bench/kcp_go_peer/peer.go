// Debian's Go KCP package (kcp-go) behind a C interface, so a benchmark can drive it through
// the same simulated link and loop as our own conversations. kcp-go reads its clock from the
// wall clock; each call first moves the package's clock origin so that it reads `now`.
package main

/*
#include <stdint.h>
typedef int (*kcp_go_output)(const char* data, int size, void* user);
static int kcp_go_call_output(kcp_go_output f, const char* data, int size, void* user) {
	return f(data, size, user);
}
*/
import "C"

import (
	"reflect"
	"time"
	"unsafe"

	kcp "github.com/xtaci/kcp-go"
)

//go:linkname refTime github.com/xtaci/kcp-go.refTime
var refTime time.Time

// The package reads whole milliseconds since refTime; half a millisecond of margin keeps a
// reading within one call on `now`.
const margin = 500 * time.Microsecond

var (
	conversations = map[int]*kcp.KCP{}
	nextHandle    = 1
	clockSlips    = 0
	lastNow       uint32
)

func setClock(now uint32) {
	lastNow = now
	refTime = time.Now().Add(-time.Duration(now)*time.Millisecond - margin)
}

func checkClock() {
	if uint32(time.Since(refTime)/time.Millisecond) != lastNow {
		clockSlips++
	}
}

//export KcpGoCreate
func KcpGoCreate(conv C.uint32_t, user unsafe.Pointer, output C.kcp_go_output) C.int {
	handle := nextHandle
	nextHandle++
	conversations[handle] = kcp.NewKCP(uint32(conv), func(buf []byte, size int) {
		if size > 0 {
			C.kcp_go_call_output(output, (*C.char)(unsafe.Pointer(&buf[0])), C.int(size), user)
		}
	})
	return C.int(handle)
}

//export KcpGoRelease
func KcpGoRelease(h C.int) { delete(conversations, int(h)) }

//export KcpGoWndSize
func KcpGoWndSize(h, snd, rcv C.int) { conversations[int(h)].WndSize(int(snd), int(rcv)) }

//export KcpGoNoDelay
func KcpGoNoDelay(h, nodelay, interval, resend, nc C.int) {
	conversations[int(h)].NoDelay(int(nodelay), int(interval), int(resend), int(nc))
}

// The package has no setter for the minimum RTO; the reference's fast mode sets it.
//
//export KcpGoSetMinRto
func KcpGoSetMinRto(h, minrto C.int) {
	field := reflect.ValueOf(conversations[int(h)]).Elem().FieldByName("rx_minrto")
	*(*uint32)(unsafe.Pointer(field.UnsafeAddr())) = uint32(minrto)
}

//export KcpGoUpdate
func KcpGoUpdate(h C.int, now C.uint32_t) {
	setClock(uint32(now))
	conversations[int(h)].Update()
	checkClock()
}

// As in the reference: window updates trusted, acks wait for the next flush.
//
//export KcpGoInput
func KcpGoInput(h C.int, data *C.char, size C.int, now C.uint32_t) C.int {
	setClock(uint32(now))
	r := conversations[int(h)].Input(C.GoBytes(unsafe.Pointer(data), size), true, false)
	checkClock()
	return C.int(r)
}

//export KcpGoSend
func KcpGoSend(h C.int, data *C.char, size C.int) C.int {
	return C.int(conversations[int(h)].Send(C.GoBytes(unsafe.Pointer(data), size)))
}

//export KcpGoRecv
func KcpGoRecv(h C.int, buffer *C.char, size C.int) C.int {
	k := conversations[int(h)]
	if k.PeekSize() < 0 {
		return -1
	}
	return C.int(k.Recv(unsafe.Slice((*byte)(unsafe.Pointer(buffer)), int(size))))
}

//export KcpGoWaitSnd
func KcpGoWaitSnd(h C.int) C.int { return C.int(conversations[int(h)].WaitSnd()) }

// Readings of the clock that left `now` during a call since the start; a run with any is
// not exact.
//
//export KcpGoClockSlips
func KcpGoClockSlips() C.int { return C.int(clockSlips) }

func main() {}
