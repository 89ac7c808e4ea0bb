// Prints the script that fuzz_generated makes of each input file, so that a
// finding can be read, minimised and replayed as a script:
//   fuzz_show_generated crash-1234 > repro.tsc

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/Generated.h"
#include "support/HostLibrary.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fuzz_show_generated INPUT...\n";
        return 2;
    }
    fuzz::THostLibrary& library = fuzz::HostLibrary();
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::cerr << "fuzz_show_generated: cannot read " << argv[i] << '\n';
            return 2;
        }
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::cout << fuzz::GeneratedScript(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                          library.Funcs());
    }
    return 0;
}
