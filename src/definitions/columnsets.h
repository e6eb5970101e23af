// The column sets (表示列グループ) as stored in the system database: COL, one
// record per set, and COL2, one record per column of a set. The column set
// dialogs gather input; these functions check it and write it, each write in
// one transaction that leaves both tables as they were when anything fails.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "definitions/views.h"

namespace tavix {

// The nine IME modes of a column in the order the dialog offers them. COL2
// IMEMODE stores the position as text; position p is the IME code p of the
// layout language, 0 for the empty entry.
inline constexpr int ImeModePositions = 9;
QString ImeModeCaption(int position);  // "", "ｵﾝ", "ｵﾌ", "直接入力", ...
QStringList ImeModeCaptions();
// Position of an IMEMODE text: "1".."8" exactly, anything else 0.
int ImeModePosition(const QString& code);
// The internal mode of a position (imemode.h).
uint8_t ImeModeOfPosition(int position);

// One column of a set.
struct TColumnSetItem {
    QString Class;  // column name, as stored (it may name no catalogue column)
    QString Title;
    int Width = 0;
    int ImePosition = 0;
};

// One set. Seq 0 for a set not yet stored.
struct TColumnSet {
    int Seq = 0;
    int Serial = 0;
    QString Name;
    QList<TColumnSetItem> Items;
};

// The messages of the column set dialogs.
inline constexpr char BadWidthMessage[] = "幅が不正です。";
inline constexpr char BadTitleMessage[] = "ﾀｲﾄﾙが不正です。";
inline constexpr char NoTitleMessage[] = "ﾀｲﾄﾙを入力して下さい。";
inline constexpr char BadGroupNameMessage[] = "ｸﾞﾙｰﾌﾟ名が正しくありません。";
inline constexpr char DuplicateTitleMessage[] = "ﾀｲﾄﾙが重複しています。";
// The question before a set is deleted.
QString DeleteColumnSetQuestion(const QString& name);
// Refusals at the capacities of the in-memory tables.
QString TooManySetsMessage();   // more than MaxViews sets
QString TooManyItemsMessage();  // more than MaxViewItems columns in a set

// A width box's text as a width: a whole number, blanks around it allowed,
// not negative ("007" gives 7). False for anything else.
bool ParseColumnWidth(const QString& text, int& width);

// Every set of COL in SERIAL order (SEQ where SERIAL is equal), each with its
// COL2 records in SERIAL order; sets without columns are listed too.
bool ReadColumnSets(const QSqlDatabase& db, QList<TColumnSet>& sets, QString* error = nullptr);

enum class ColumnSetProblem { None, EmptyName, DuplicateTitle };
// What "保存" refuses: a group name empty after trimming, two titles equal
// after trimming. duplicate gets the index of the second of two equal titles.
// A set stored with more columns than a view holds is not refused: only
// adding past the capacity is.
ColumnSetProblem CheckColumnSet(const TColumnSet& set, int* duplicate = nullptr);

// Stores a set: a new one (set.Seq 0) gets SEQ = MAX(SEQ) + 1 and SERIAL =
// MAX(SERIAL) + 1 (both 1 in an empty COL) and is added to COL; an existing
// one gets its trimmed NAME. Then its COL2 records are replaced by set.Items,
// SERIAL 1, 2, ... in order, titles and the name trimmed. set takes the
// stored SEQ, SERIAL, name and titles. Refuses what CheckColumnSet refuses.
bool SaveColumnSet(const QSqlDatabase& db, TColumnSet& set, QString* error = nullptr);

// Deletes the set SEQ from COL and its columns from COL2, then gives the
// remaining COL records SERIAL 1, 2, ... in their SERIAL order.
bool DeleteColumnSet(const QSqlDatabase& db, int seq, QString* error = nullptr);

}  // namespace tavix
