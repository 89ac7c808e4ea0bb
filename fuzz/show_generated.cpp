// Prints the script that fuzz_generated makes of each input file, so that a
// finding can be read, minimised and replayed as a script:
//   fuzz_show_generated crash-1234 > repro.tsc
// With --three-ways first, the runnable program that the three ways must
// agree on (a "three-ways" finding).

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/Generated.h"
#include "support/HostLibrary.h"

int main(int argc, char** argv) {
    const bool threeWays = argc > 1 && std::string(argv[1]) == "--three-ways";
    const int first = threeWays ? 2 : 1;
    if (argc <= first) {
        std::cerr << "usage: fuzz_show_generated [--three-ways] INPUT...\n";
        return 2;
    }
    fuzz::THostLibrary& library = fuzz::HostLibrary();
    for (int i = first; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::cerr << "fuzz_show_generated: cannot read " << argv[i] << '\n';
            return 2;
        }
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        std::cout << (threeWays ? fuzz::ThreeWayScript(data, bytes.size())
                                : fuzz::GeneratedScript(data, bytes.size(), library.Funcs()));
    }
    return 0;
}
