/*
 * Turns an errno value into the Japanese reason a user reads, using one switch and no stored
 * state; codes that mean the same to the user share a text.
 */
#include "engine/errortext.h"

#include <cerrno>
#include <cstring>

namespace tavix {

std::string SystemErrorText(int err) {
    switch (err) {
    case ENOENT: return "ファイルまたはフォルダーがありません";
    case EACCES:
    case EPERM: return "アクセスが許可されていません";
    case EISDIR: return "フォルダーです";
    case ENOTDIR: return "パスの途中にフォルダーでないものがあります";
    case ENOSPC: return "ディスクに空きがありません";
    case EDQUOT: return "ディスクの使用量の制限を超えています";
    case EROFS: return "読み取り専用のファイルシステムです";
    case EEXIST: return "既に存在します";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ELOOP: return "シンボリックリンクが多すぎるか、循環しています";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EFBIG: return "ファイルが大きすぎます";
    case ENOMEM: return "メモリが足りません";
    case EIO: return "入出力エラーが発生しました";
    case EBUSY:
    case ETXTBSY: return "使用中です";
    case EXDEV: return "別のファイルシステムにまたがっています";
    case ENXIO:
    case ENODEV: return "装置がありません";
    case EINVAL: return "値が正しくありません";
    // strerror's text is copied into the result at once, so a later call that reuses its buffer
    // cannot change it.
    default: return "システムエラー " + std::to_string(err) + " (" + std::strerror(err) + ")";
    }
}

}  // namespace tavix
