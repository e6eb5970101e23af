// A zip package held in memory: the entries of a workbook by name, read from a
// file or bytes and written back to bytes (libzip).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavix {

// Limits that keep a hostile file from exhausting memory, on the sizes the
// entries unpack to (a part packs a thousandfold when it repeats itself).
inline constexpr unsigned long long MaxPackageBytes = 256ull << 20;
inline constexpr unsigned long long MaxPartBytes = 64ull << 20;
inline constexpr size_t MaxPackageEntries = 20000;

struct ZipParts {
    std::vector<std::string> Names;             // entries in archive order (folders left out)
    std::map<std::string, std::string> Bytes;   // entry name -> uncompressed bytes

    bool Read(const std::string& path, std::string* error);
    bool ReadBytes(std::string_view data, std::string* error);
    bool Has(const std::string& name) const { return Bytes.count(name) != 0; }
    // The entry whose name equals name without regard to ASCII letter case
    // (the exact spelling wins); empty when none.
    std::string Find(const std::string& name) const;
};

// Writes the entries, in order, as a zip archive into out (deflate at the
// given level, a fixed time stamp so equal input gives equal bytes).
bool WriteZip(const std::vector<std::pair<std::string, const std::string*>>& entries, std::string& out,
              std::string* error, int level = 6);

}  // namespace tavix
