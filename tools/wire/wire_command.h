#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace wire {

// pawarena-wire: builds client-to-server frames and reads server-to-client streams.
//   encode --id N --type TYPE --json JSON   the frame as lower-case hex
//   decode [--hex]                          one line per frame: id, code, body as JSON
// Returns the exit status: 0, or 1 after a clear message on `err`.
int RunWire(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace wire
