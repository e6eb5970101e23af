/*
 * Turns a zip archive, given as a path or as bytes in memory, into a map of names to unpacked
 * contents, and packs a list of entries back into bytes, all through libzip. Both readers clear
 * the object, open an archive handle and pass it to ReadArchive, which enforces the size limits
 * and fills Names and Bytes; the handle is discarded afterwards whatever the result. Failures come
 * back as false, with a message when the caller gave a string for it. A failed read may leave
 * earlier entries in place, so the contents count only after true.
 */
#include "output/zipparts.h"

#include <zip.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/asciitext.h"
#include "engine/errortext.h"

namespace tavix {

namespace {

// libzip's own texts are English.
std::string ZipErrorText(const zip_error_t* e) {
    // The system code is an errno only when libzip classes the error as a system one; for a zlib
    // error it is zlib's own number, which SystemErrorText must not be given.
    const int sys = zip_error_code_system(e);
    const bool withErrno = zip_error_system_type(e) == ZIP_ET_SYS && sys != 0;
    switch (zip_error_code_zip(e)) {
    case ZIP_ER_OK: return "zip のエラーです";
    case ZIP_ER_NOZIP: return "ブック (.xlsx) ではありません (zip 形式のファイルではありません)";
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA: return "zip ファイルが壊れています";
    case ZIP_ER_COMPNOTSUPP: return "zip の圧縮方式に対応していません";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "暗号化された zip ファイルは読めません";
    case ZIP_ER_MULTIDISK: return "複数に分かれた zip ファイルは読めません";
    case ZIP_ER_MEMORY: return "メモリが足りません";
    case ZIP_ER_NOENT: return "ファイルがありません";
    case ZIP_ER_OPEN:
        return withErrno ? "開けません (" + SystemErrorText(sys) + ")" : std::string("開けません");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return withErrno ? "読み取れません (" + SystemErrorText(sys) + ")" : std::string("読み取れません");
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
        return withErrno ? "書き出せません (" + SystemErrorText(sys) + ")" : std::string("書き出せません");
    // Codes without a text of their own keep their number, so code 10 gives "zip のエラーです (コード 10)".
    default: return "zip のエラーです (コード " + std::to_string(zip_error_code_zip(e)) + ")";
    }
}

// The error lives inside the handle, so the text must be fetched before zip_discard or zip_fclose
// frees it.
std::string ZipErrorText(zip_t* za) { return ZipErrorText(zip_get_error(za)); }
std::string ZipErrorText(zip_file_t* f) { return ZipErrorText(zip_file_get_error(f)); }

// Unpacks the entries in index order and stops at the first failure. It neither clears parts nor
// closes za; the callers do both. The size checks come before the allocation, so an oversized
// entry costs no memory.
bool ReadArchive(zip_t* za, ZipParts& parts, std::string* error) {
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // The sign is tested before the cast to unsigned. Folders count here although they are skipped
    // below; exactly 20000 entries still pass.
    if (n < 0 || static_cast<unsigned long long>(n) > MaxPackageEntries) {
        if (error) *error = "zip の項目が多すぎます";
        return false;
    }
    unsigned long long total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // st.valid tells which fields libzip filled in; name and size are both used below, so both
        // must be present.
        if (zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
            if (error) *error = ZipErrorText(za);
            return false;
        }
        std::string name = st.name;
        if (name.empty() || name.back() == '/') continue;
        // Sizes as the directory gives them: libzip reads no more than that and checks the sum.
        if (st.size > MaxPartBytes) {
            if (error)
                *error = name + ": 展開後の大きさ (" + std::to_string(st.size >> 20) + " MB) が部品の上限 (" +
                         std::to_string(MaxPartBytes >> 20) + " MB) を超えます";
            return false;
        }
        // The sum cannot overflow, as each part adds at most 64 MB and the loop ends once it
        // passes 256 MB. Four parts of 64 MB just fit; one more byte in a fifth is refused.
        total += st.size;
        if (total > MaxPackageBytes) {
            if (error)
                *error = name + ": 展開後の大きさの合計が上限 (" + std::to_string(MaxPackageBytes >> 20) +
                         " MB) を超えます";
            return false;
        }
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, i, 0);
        if (!f) {
            if (error) *error = name + ": " + ZipErrorText(za);
            return false;
        }
        zip_int64_t got = st.size ? zip_fread(f, bytes.data(), st.size) : 0;
        // libzip compares the checksum only once a read meets the entry's end.
        char beyond = 0;
        // One byte more than the stated size is asked for. For a size of 5 the first read gives 5
        // and this one must give 0, the end with a matching checksum; -1 is a mismatch and 1 is
        // data beyond the stated size, and both turn got into a failure.
        if (got >= 0 && static_cast<zip_uint64_t>(got) == st.size && zip_fread(f, &beyond, 1) != 0) got = -1;
        const std::string ferr = got < 0 ? ZipErrorText(f) : std::string();
        zip_fclose(f);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            // A short read sets no error of its own, so ferr is empty and the general text stands
            // in.
            if (error) *error = name + ": " + (ferr.empty() ? std::string("読み取れません") : ferr);
            return false;
        }
        // A name that occurs twice is listed once, at its first position, while the later contents
        // win.
        if (!parts.Bytes.count(name)) parts.Names.push_back(name);
        parts.Bytes[name] = std::move(bytes);
    }
    return true;
}

}  // namespace

bool ZipParts::Read(const std::string& path, std::string* error) {
    Names.clear();
    Bytes.clear();
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t e;
        // zip_open hands back only libzip's code; this call adds the current errno for system
        // errors, so nothing that could change errno may run in between.
        zip_error_init_with_code(&e, code);
        if (error) *error = ZipErrorText(&e);
        zip_error_fini(&e);
        return false;
    }
    const bool ok = ReadArchive(za, *this, error);
    zip_discard(za);
    return ok;
}

bool ZipParts::ReadBytes(std::string_view data, std::string* error) {
    Names.clear();
    Bytes.clear();
    zip_error_t e;
    zip_error_init(&e);
    // The 0 leaves ownership with the caller: the source points into data, which must stay alive
    // until the archive is discarded.
    zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &e);
    if (!src) {
        if (error) *error = ZipErrorText(&e);
        zip_error_fini(&e);
        return false;
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &e);
    if (!za) {
        if (error) *error = ZipErrorText(&e);
        // After a failed open the source is still ours to free; after a successful one the archive
        // owns it.
        zip_source_free(src);
        zip_error_fini(&e);
        return false;
    }
    zip_error_fini(&e);
    const bool ok = ReadArchive(za, *this, error);
    zip_discard(za);  // frees src as well
    return ok;
}

// The fallback walks Names, so among entries that differ only in case the first in archive order
// is returned, in its stored spelling.
std::string ZipParts::Find(const std::string& name) const {
    if (Has(name)) return name;
    for (const std::string& n : Names)
        if (EqualsIgnoringAsciiCase(n, name)) return n;
    return {};
}

// Collects the entries in a libzip buffer and copies it to out at the end; out is untouched if
// anything fails before that copy. The strings behind the pointers must not be null and must stay
// unchanged until zip_close, which is when they are read.
bool WriteZip(const std::vector<std::pair<std::string, const std::string*>>& entries, std::string& out,
              std::string* error, int level) {
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &e);
    if (!buffer) {
        if (error) *error = ZipErrorText(&e);
        zip_error_fini(&e);
        return false;
    }
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &e);
    if (!za) {
        if (error) *error = ZipErrorText(&e);
        zip_source_free(buffer);
        zip_error_fini(&e);
        return false;
    }
    zip_error_fini(&e);
    // The archive drops its own reference when closed or discarded. This second one is ours, so
    // each way out below has to free it.
    zip_source_keep(buffer);  // read back after zip_close
    // The message is built first because zip_discard frees the error along with za.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + ZipErrorText(za);
        zip_discard(za);
        zip_source_free(buffer);
        return false;
    };
    // 2000-01-01 00:00 local time: zip stores local DOS times.
    struct tm t = {};
    // Years count from 1900, so 100 is 2000; the month stays 0, January. The -1 lets mktime work
    // out daylight saving.
    t.tm_year = 100;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    const time_t stamp = mktime(&t);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* s = zip_source_buffer(za, bytes->data(), bytes->size(), 0);
        if (!s) return fail(name);
        // With the overwrite flag a repeated name replaces the earlier entry instead of failing.
        // The archive owns s only once this succeeds, hence the free below.
        const zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            zip_source_free(s);
            return fail(name);
        }
        if (zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level)) != 0)
            return fail(name);
        zip_file_set_mtime(za, idx, stamp, 0);
    }
    // On failure za stays open, which is why fail can still read its error and discard it.
    if (zip_close(za) != 0) return fail("zip");
    bool ok = zip_source_open(buffer) == 0;
    if (ok) {
        ok = zip_source_seek(buffer, 0, SEEK_END) == 0;
        // The position at the end is the archive's size; the source is then rewound for the read.
        const zip_int64_t size = ok ? zip_source_tell(buffer) : -1;
        ok = ok && size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0;
        if (ok) {
            out.resize(static_cast<size_t>(size));
            ok = zip_source_read(buffer, out.data(), size) == size;
        }
        zip_source_close(buffer);
    }
    if (!ok && error) *error = "zip の書き出しに失敗しました";
    zip_source_free(buffer);
    return ok;
}

}  // namespace tavix
