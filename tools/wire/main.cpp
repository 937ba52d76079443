/*
 * Hands the arguments after the program name and the standard streams to RunWire and exits with
 * its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/wire/wire_command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return wire::RunWire(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
