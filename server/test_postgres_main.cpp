// test-postgres start FILE | stop FILE: the cluster CTest starts once for every PostgreSQL
// case; FILE holds its folder.
#include <fstream>
#include <iostream>
#include <string>

#include "server/postgres_cluster.h"

using pawarena::server::PostgresCluster;

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "start" && std::string(argv[1]) != "stop")) {
    std::cerr << "usage: test-postgres start|stop FILE\n";
    return 2;
  }
  try {
    if (std::string(argv[1]) == "start") {
      auto cluster = PostgresCluster::Create();
      cluster->Keep();
      std::ofstream(argv[2]) << cluster->dir().string() << "\n";
      return 0;
    }
    std::string dir;
    std::ifstream(argv[2]) >> dir;
    if (dir.empty()) return 0;
    PostgresCluster::Attach(dir)->Remove();
    std::ofstream(argv[2]).close();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "test-postgres: " << e.what() << "\n";
    return 1;
  }
}
