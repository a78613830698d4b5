// kvr-example-data FOLDER [RISKS CLAIMS]: writes the example catalogue,
// reference totals and data files (3000 risks and 1500 claims by default).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "examples/ExampleData.h"
#include "platform/Exception.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER [RISKS CLAIMS]\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  const uint32_t risks = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 3000;
  const uint32_t claims = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1500;
  try {
    kvr::examples::WriteExampleData(folder, risks, claims);
  } catch (const kvr::Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
