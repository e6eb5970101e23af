// Builds the CP932 lookup tables from the C library's iconv, as C++ source.
#pragma once

#include <string>

namespace tavix::tools {

// The whole text of src/engine/cp932tables.cpp; empty with a message in
// error when iconv has no CP932 converter or maps something the tables
// cannot hold.
std::string Cp932TablesSource(std::string& error);

}  // namespace tavix::tools
