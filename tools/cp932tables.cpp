// Writes the engine's CP932 tables, generated from iconv, to the path given
// (src/engine/cp932tables.cpp); run once when the tables are to be made again.
#include <cstdio>
#include <fstream>

#include "cp932gen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s src/engine/cp932tables.cpp\n", argv[0]);
        return 2;
    }
    std::string error;
    const std::string source = tavix::tools::Cp932TablesSource(error);
    if (source.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
