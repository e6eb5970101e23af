/*
 * Fills a definition set from the system database, the layout file and the mask file, and offers
 * helpers that read choice lists and build a new document from such a set. DataModule1Init drives
 * the load in a fixed order: the databases, the catalogue, the other tables, the files and last
 * the templates. The catalogue must come before whatever stores column indexes, since names are
 * resolved while loading. A step that fails records the reason in the shared report and ends the
 * load, while rows beyond a capacity are counted, left out and mentioned in a warning.
 */
#include "definitions/loader.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>
#include <iterator>
#include <limits>

#include "engine/encoding.h"
#include "definitions/imemode.h"
#include "definitions/maskfile.h"
#include "engine/numbertext.h"
#include "definitions/profile.h"
#include "definitions/sqlnames.h"
#include "engine/tokenizer.h"

namespace tavix {

namespace {

// Also the position of the first catalogue column in a document header, which
// WarnAboutUnsavableNames relies on.
constexpr int FixedFieldCount = static_cast<int>(std::size(FixedFieldNames));

std::string Utf8(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Integer fields: SQLite hands back whatever was stored, so numbers stored as
// text are read like the integer fields of a document file.
int IntValue(const QVariant& v) {
    if (v.isNull()) return 0;
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Bool: {
            // The fraction is cut towards zero, 2.9 giving 2 and -2.9 giving -2. The range is
            // tested on the double because converting a value outside int is undefined; such
            // values read as 0.
            const double d = std::trunc(v.toDouble());
            if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) return 0;
            return static_cast<int>(d);
        }
        default:
            return TextToInt(Utf8(v.toString().trimmed()));
    }
}

// Yes/No fields: Access stores true as -1; a text "true" counts too.
uint8_t BoolValue(const QVariant& v) {
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s.compare(u"yes", Qt::CaseInsensitive) == 0) return 1;
    }
    // Any other text goes through IntValue like a number, so what counts is whether it reads as
    // nonzero.
    return IntValue(v) != 0 ? 1 : 0;
}

// Null and an empty string cannot be told apart afterwards; callers that care test isNull first.
std::string TextValue(const QVariant& v) { return v.isNull() ? std::string() : Utf8(v.toString()); }

// Every name in the loader's SQL is one quoted identifier (sqlnames.h).
QString Ident(const QSqlDatabase& db, const QString& name) { return QuoteIdentifier(db, name); }
QString TableIdent(const QSqlDatabase& db, const QString& name) { return QuoteIdentifier(db, name); }

// "SELECT t.a, t.b … FROM t" with every identifier quoted.
QString SelectList(const QSqlDatabase& db, const QString& table, const QStringList& columns) {
    // A column's place in columns is also its index for QSqlQuery::value, so the callers' numeric
    // indexes depend on the order of their lists.
    QString sql = QStringLiteral("SELECT ");
    const QString t = TableIdent(db, table);
    for (int i = 0; i < columns.size(); ++i) {
        if (i) sql += QStringLiteral(", ");
        sql += t + u'.' + Ident(db, columns[i]);
    }
    return sql + QStringLiteral(" FROM ") + t;
}

std::unique_ptr<TData> TemplateRecord(int columns) {
    auto t = std::make_unique<TData>();
    t->Resize(columns, CellFormat::Empty());
    return t;
}

// Values and cell attributes of a template row, one value and one format
// column of the query per catalogue column.
void FillTemplate(TData& t, const QSqlQuery& q, const TClassDef& classDef, const std::vector<int>& valueIndex,
                  const std::vector<int>& formatIndex) {
    // Both index lists hold one entry per catalogue column, as AddCatalogueColumns makes them. An
    // index of -1 reads as empty text, and the cell still gets the format parsed from it.
    for (int c = 0; c < classDef.ColumnCount(); ++c) {
        std::string value, format;
        if (valueIndex[c] >= 0) value = TextValue(q.value(valueIndex[c]));
        if (formatIndex[c] >= 0) format = TextValue(q.value(formatIndex[c]));
        t.SetCell(c, CellFormat::Intern(ParseCellFormat(format)));
        if (!value.empty()) t.SetValues(c, std::move(value));
    }
}

// Adds the value and format columns of the catalogue to a select list;
// columns whose name cannot be an identifier (empty, or holding NUL) cannot
// be selected and read as null.
void AddCatalogueColumns(const QSqlDatabase& db, const TClassDef& classDef, const QString& formatSuffix,
                         QStringList& columns, std::vector<int>& valueIndex, std::vector<int>& formatIndex) {
    // -1 marks a column that is not in the query; it stays for names that are skipped below.
    valueIndex.assign(classDef.ColumnCount(), -1);
    formatIndex.assign(classDef.ColumnCount(), -1);
    for (int c = 0; c < classDef.ColumnCount(); ++c) {
        const QString name = Q(classDef.Columns[c].FieldName);
        if (!NameProblem(db, name).isEmpty()) continue;
        // The size before appending is the index the name will get. After the six fixed columns of
        // ROW, the first usable catalogue column has its value at 6 and its format at 7, and the
        // next one at 8 and 9. A skipped column takes up no place.
        valueIndex[c] = static_cast<int>(columns.size());
        columns << name;
        formatIndex[c] = static_cast<int>(columns.size());
        columns << name + formatSuffix;
    }
}

}  // namespace

QString LoadReport::ErrorText() const {
    if (Ok || Error.isEmpty()) return QString();
    return Table.isEmpty() ? Error : Table + QStringLiteral(": ") + Error;
}

// defs_ holds an empty set from the start, so it can be used before the first load.
TDM::TDM() : defs_(std::make_shared<TDefinitionSet>()) {}
TDM::~TDM() { DataModule1Destroy(); }

void TDM::DataModule1Destroy() { db_.Close(); }

// Returns false so that a loading step can report and leave in one statement. Counts and warnings
// gathered so far stay in the report.
bool TDM::Fail(LoadStep step, const QString& table, const QString& error) {
    report_.Ok = false;
    report_.FailedStep = step;
    report_.Table = table;
    report_.Error = error;
    return false;
}

void TDM::Warn(const QString& text) { report_.Warnings << text; }
void TDM::Counted(const QString& table, int records) { report_.Counts.push_back({table, records}); }

bool TDM::DataModule1Init(TSettings& settings, const LoadHooks& hooks) {
    // Fresh tables. The recalculation and undo lists belong to their own
    // objects, made by whoever owns them.
    report_ = LoadReport();
    // A new set rather than a cleared one: whoever still shares the old pointer keeps the old
    // definitions intact. If a later step fails, defs_ is left holding the new, partly filled set.
    defs_ = std::make_shared<TDefinitionSet>();
    TDefinitionSet& d = *defs_;
    // The hooks are optional and are set before anything is opened, so that messages and login
    // prompts raised while connecting already reach them.
    if (hooks.Messages) db_.SetMessageSink(hooks.Messages);
    if (hooks.Login) db_.SetLoginPrompt(hooks.Login);

    // The system database.
    QString error;
    if (!db_.DBConnect(&error)) return Fail(LoadStep::SystemDb, QString(), error);
    if (!db_.OpenSystemDb(settings, &error))
        return Fail(LoadStep::SystemDb,
                    settings.BaseName.trimmed().isEmpty() ? QFileInfo(settings.SettingsFile).fileName()
                                                          : settings.BaseName + QLatin1String(SystemDbSuffix),
                    error);

    // Branding, which names the product in what follows.
    if (settings.IsBranded()) {
        // A branding problem is only a warning; the load goes on.
        const QString problem = settings.ApplyBranding();
        if (!problem.isEmpty()) Warn(problem);
    }

    // The user database: the local file or the data source.
    if (!db_.OpenUserDb(settings, &error)) return Fail(LoadStep::UserDb, QLatin1String(UserDbFileName), error);

    // The splash window, now that the branding is known.
    if (hooks.ShowSplash) hooks.ShowSplash();

    // The definition tables of the system database.
    if (!LoadCatalogue(d) || !LoadSummaryMap(d) || !LoadTreeClasses(d) || !LoadViews(d, LoadStep::Views) ||
        !LoadRowKinds(d) || !LoadSheetKinds(d) || !LoadOutputMap(d))
        return false;

    // The layout file of the summary form and the title panel.
    const QString psf = FindFileNoCase(settings.ProgramFolder, settings.BaseName + QStringLiteral(".PSF"));
    // The catalogue is already loaded here, as the layout reader needs it to report fields that
    // name no column. An unreadable layout file ends the load, while problems within it stay in
    // d.Layout.Problems.
    d.LayoutFile = Utf8(psf);
    d.Layout = ReadLayout(d.LayoutFile, d.Defs);
    if (!d.Layout.Ok()) return Fail(LoadStep::Layout, QFileInfo(psf).fileName(), Q(d.Layout.Error));
    Counted(QFileInfo(psf).fileName(),
            d.Layout.FormCtrlCount() + d.Layout.TitleCtrlCount() + d.Layout.ListCtrlCount());

    // The print masks.
    LoadMasks(d, settings.ProgramFolder);

    // The header every save writes.
    d.DefaultHeader = BuildDefaultHeader(d.Defs.ClassDef);

    // The templates of new summary sheets and title records.
    ApplyLayoutTemplates(d.Layout, d.Defs);

    // Set only once each step has succeeded; the earlier returns leave through Fail.
    report_.Ok = true;
    return true;
}

// Reads the column catalogue. The order by id fixes each column's index, which the maps, views,
// layout controls and templates loaded later all store, so this must run before them.
bool TDM::LoadCatalogue(TDefinitionSet& d) {
    const QString table = QStringLiteral("sysclass");
    QSqlDatabase db = db_.SystemDb();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = SelectList(db, table,
                                   {QStringLiteral("id"), QStringLiteral("fieldname"), QStringLiteral("type"),
                                    QStringLiteral("size"), QStringLiteral("refarence"), QStringLiteral("cols")}) +
                        QStringLiteral(" ORDER BY ") + Ident(db, QStringLiteral("id"));
    if (!q.exec(sql)) return Fail(LoadStep::Catalogue, table, DatabaseMessage(q.lastError()));
    std::vector<TClass> columns;
    std::vector<QString> ids;
    while (q.next()) {
        // Kept parallel to columns, one id per row, so that a warning can name the row in the
        // database.
        ids.push_back(q.value(0).toString());
        TClass c;
        c.FieldName = TextValue(q.value(1));
        const QString type = q.value(2).toString();
        // Any other type text leaves ValueType at its default and is not reported.
        if (type == QStringLiteral("文字型")) c.ValueType = 0;
        else if (type == QStringLiteral("F")) c.ValueType = 1;
        // A missing size ends the load, whereas a missing reference or cols value just leaves the
        // default.
        if (q.value(3).isNull())
            return Fail(LoadStep::Catalogue, table,
                        QStringLiteral("列 %1 の size が空 (Null) です。").arg(Q(c.FieldName)));
        c.Size = IntValue(q.value(3));
        if (!q.value(4).isNull()) c.Reference = TextValue(q.value(4));
        if (!q.value(5).isNull()) c.Cols = IntValue(q.value(5));
        columns.push_back(std::move(c));
    }
    // next() returns false both at the end of the rows and on an error, so the error has to be
    // asked for after the loop. The other loaders do the same.
    if (q.lastError().isValid()) return Fail(LoadStep::Catalogue, table, DatabaseMessage(q.lastError()));
    Counted(table, static_cast<int>(columns.size()));
    // A catalogue whose header would not fit a document file could never be saved.
    if (static_cast<int>(columns.size()) > MaxFileColumns)
        return Fail(LoadStep::Catalogue, table,
                    QStringLiteral("列が %1 個あります。文書ファイルに書ける列は %2 個までです。")
                        .arg(columns.size())
                        .arg(MaxFileColumns));
    // Must come before the move below, which empties columns.
    WarnAboutUnsavableNames(columns, ids);
    d.Defs.ClassDef.Columns = std::move(columns);
    return true;
}

// A document file finds each field by the first header name equal to it.
void TDM::WarnAboutUnsavableNames(const std::vector<TClass>& columns, const std::vector<QString>& ids) {
    // Builds the header a save would write and looks up each column's two field names in it. A
    // name that is first found at another column's position would be read from there when the
    // document is opened again.
    TClassDef probe;
    probe.Columns = columns;
    const TRecordData header = BuildDefaultHeader(probe);
    auto first = [&](const std::string& name) {
        for (int k = 0; k < header.Count(); ++k)
            if (header.Names[k] == name) return k;
        return -1;
    };
    const int n = static_cast<int>(columns.size());
    for (int i = 0; i < n; ++i) {
        const std::string& name = columns[i].FieldName;
        if (name.empty()) {
            Warn(QStringLiteral("sysclass: id %1 の fieldname が空です。この列の値は文書ファイルに保存できません。")
                     .arg(ids[i]));
            continue;
        }
        // A field of the file cannot hold the separators: the header would name another column.
        if (name.find_first_of("\t\r\n") != std::string::npos) {
            // Show the separators as visible marks, so that the warning itself stays on one line.
            std::string shown;
            for (char c : name) {
                if (c == '\t') shown += "<TAB>";
                else if (c == '\r') shown += "<CR>";
                else if (c == '\n') shown += "<LF>";
                else shown += c;
            }
            Warn(QStringLiteral("sysclass: id %1 の列 %2 の名前に TAB か改行があります。文書ファイルの項目名にできないため、"
                                "文書を保存するとこの列の値が失われます。")
                     .arg(ids[i], Q(shown)));
            continue;
        }
        for (const std::string& field : {name, name + "_FORMAT"}) {
            // The header holds the fixed fields, then n column names, then n format names. With n
            // = 3, column 1 has its value at FixedFieldCount + 1 and its format at FixedFieldCount
            // + 4.
            const int own = field == name ? FixedFieldCount + i : FixedFieldCount + n + i;
            const int k = first(field);
            // Found at its own place, the field is read back correctly. Of two columns with the
            // same name the first passes this test, and the second finds the first one's position
            // and is reported.
            if (k == own) continue;
            QString other;
            if (k < FixedFieldCount) {
                other = QStringLiteral("固定項目 ") + Q(field);
            } else {
                // Undo the position sum to get the column that owns the name: positions below
                // FixedFieldCount + n are values, those from there on are formats.
                const int j = k < FixedFieldCount + n ? k - FixedFieldCount : k - FixedFieldCount - n;
                other = QStringLiteral("id %1 の列 %2").arg(ids[j], Q(columns[j].FieldName)) +
                        (k < FixedFieldCount + n ? QString() : QStringLiteral(" の書式"));
            }
            Warn(QStringLiteral("sysclass: id %1 の列 %2 は、文書ファイルの項目 %3 が %4 と同じ名前です。"
                                "文書を保存して開き直すとこの列の値が失われます。")
                     .arg(ids[i], Q(name), Q(field), other));
            // One warning per column is enough, so a clash of the value name hides one of the
            // format name.
            break;
        }
    }
}

// Reads the pairs of child and parent columns. The column indexes are resolved here, which needs
// the catalogue in d.
bool TDM::LoadSummaryMap(TDefinitionSet& d) {
    const QString table = QStringLiteral("SUMARY");
    QSqlDatabase db = db_.SystemDb();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = SelectList(db, table,
                                   {QStringLiteral("SERIAL"), QStringLiteral("TITLE"), QStringLiteral("CHILD"),
                                    QStringLiteral("PARENT"), QStringLiteral("WIDTH")}) +
                        QStringLiteral(" ORDER BY ") + Ident(db, QStringLiteral("SERIAL"));
    if (!q.exec(sql)) return Fail(LoadStep::SummaryMap, table, DatabaseMessage(q.lastError()));
    int n = 0;
    while (q.next()) {
        ++n;
        // Keep reading past the limit so that n counts all rows for the report and the warning;
        // the rows kept are the first ones by SERIAL.
        if (d.Defs.SummaryMap.SummaryCount() >= MaxSummaryPairs) continue;
        TSmfPair p;
        p.Title = TextValue(q.value(1));
        p.Child = TextValue(q.value(2));
        p.Parent = TextValue(q.value(3));
        p.Width = IntValue(q.value(4));
        p.ChildCol = d.Defs.ColumnIndex(p.Child);
        p.ParentCol = d.Defs.ColumnIndex(p.Parent);
        d.Defs.SummaryMap.Pairs.push_back(std::move(p));
    }
    if (q.lastError().isValid()) return Fail(LoadStep::SummaryMap, table, DatabaseMessage(q.lastError()));
    Counted(table, n);
    if (n > MaxSummaryPairs)
        Warn(QStringLiteral("SUMARY: %1 行のうち %2 行を超える分は使いません。").arg(n).arg(MaxSummaryPairs));
    return true;
}

// Reads the tree classes in SERIAL order. Their position matters later: BuildNewDocument makes one
// top sheet for each and compares index + 1 with the Tree number of the sheet kinds.
bool TDM::LoadTreeClasses(TDefinitionSet& d) {
    const QString table = QStringLiteral("TREE");
    QSqlDatabase db = db_.SystemDb();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = SelectList(db, table,
                                   {QStringLiteral("SERIAL"), QStringLiteral("CLASS"), QStringLiteral("PROJECT"),
                                    QStringLiteral("TITLE"), QStringLiteral("LEVEL")}) +
                        QStringLiteral(" ORDER BY ") + Ident(db, QStringLiteral("SERIAL"));
    if (!q.exec(sql)) return Fail(LoadStep::TreeClasses, table, DatabaseMessage(q.lastError()));
    int n = 0;
    while (q.next()) {
        ++n;
        if (d.Defs.TreeClassCount() >= MaxTreeClasses) continue;
        TTreeClass t;
        const std::string captions = TextValue(q.value(1));
        // CLASS lists the caption columns as text, and each token in it is looked up as one column
        // name.
        Tokenizer tz;
        if (!tz.StartTokens(captions))
            Warn(QStringLiteral("TREE: 分類 %1 の CLASS が長すぎます。先頭 %2 文字だけを使います。")
                     .arg(n)
                     .arg(MaxFormulaLength));
        int dropped = 0;
        for (Token tok = tz.NextToken(); tok.Kind != tk::End; tok = tz.NextToken()) {
            // Tokens beyond the limit are still read, but only to learn whether a warning is due.
            if (t.CaptionColCount() >= MaxCaptionCols) {
                ++dropped;
                continue;
            }
            t.CaptionCols.push_back(d.Defs.ColumnIndex(tok.Text));
        }
        if (dropped)
            Warn(QStringLiteral("TREE: 分類 %1 の見出し列 %2 個を超える分は使いません。").arg(n).arg(MaxCaptionCols));
        t.Name = TextValue(q.value(2));
        t.Title = TextValue(q.value(3));
        t.Level = IntValue(q.value(4));
        d.Defs.TreeClasses.push_back(std::move(t));
    }
    if (q.lastError().isValid()) return Fail(LoadStep::TreeClasses, table, DatabaseMessage(q.lastError()));
    Counted(table, n);
    if (n > MaxTreeClasses)
        Warn(QStringLiteral("TREE: %1 行のうち %2 行を超える分は使いません。").arg(n).arg(MaxTreeClasses));
    return true;
}

// Reads the views and their items from one joined query, in which each row is an item that repeats
// the data of its view. step is the step named in the report if this fails.
bool TDM::LoadViews(TDefinitionSet& d, LoadStep step) {
    const QString table = QStringLiteral("COL, COL2");
    QSqlDatabase db = db_.SystemDb();
    const QString col = TableIdent(db, QStringLiteral("COL"));
    const QString col2 = TableIdent(db, QStringLiteral("COL2"));
    auto c1 = [&](const char* name) { return col + u'.' + Ident(db, QLatin1String(name)); };
    auto c2 = [&](const char* name) { return col2 + u'.' + Ident(db, QLatin1String(name)); };
    // The inner join leaves out items whose view is missing and views that have no items. Sorting
    // by PARENTSEQ within SERIAL keeps the rows of a view together, even when two views share a
    // SERIAL, and the loop below depends on that.
    const QString sql = QStringLiteral("SELECT ") + c2("PARENTSEQ") + u',' + c1("NAME") + u',' + c1("TREE") + u',' +
                        c1("LEVEL") + u',' + c2("CLASS") + u',' + c2("TITLE") + u',' + c2("WIDTH") + u',' +
                        c2("IMEMODE") + QStringLiteral(" FROM ") + col2 + QStringLiteral(" INNER JOIN ") + col +
                        QStringLiteral(" ON ") + c2("PARENTSEQ") + QStringLiteral(" = ") + c1("SEQ") +
                        QStringLiteral(" ORDER BY ") + c1("SERIAL") + u',' + c2("PARENTSEQ") + u',' + c2("SERIAL");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) return Fail(step, table, DatabaseMessage(q.lastError()));
    TViewList views;
    int n = 0, droppedViews = 0, droppedItems = 0;
    int previous = 0;
    bool skipping = false;  // the current view is beyond the capacity
    TView* view = nullptr;
    while (q.next()) {
        ++n;
        const int parentSeq = IntValue(q.value(0));
        // A change of PARENTSEQ starts a view, whose name, tree and level come from its first row.
        // Rows numbered 5, 5, 7 make two views, with two items and one.
        if (parentSeq != previous) {
            previous = parentSeq;
            if (views.ViewCount() >= MaxViews) {
                skipping = true;
                ++droppedViews;
                view = nullptr;
            } else {
                skipping = false;
                TView v;
                v.Seq = parentSeq;
                v.Name = TextValue(q.value(1));
                v.Tree = IntValue(q.value(2));
                v.Level = IntValue(q.value(3));
                views.Views.push_back(std::move(v));
                // Adding a view may move the vector's contents, but the pointer is taken anew
                // after each addition, so it does not go stale.
                view = &views.Views.back();
            }
        }
        // Rows before the first change of PARENTSEQ (a view numbered 0) start no view.
        if (!view || skipping) continue;
        if (view->ItemCount() >= MaxViewItems) {
            ++droppedItems;
            continue;
        }
        TViewItem item;
        item.Class = TextValue(q.value(4));
        item.Title = TextValue(q.value(5));
        item.Width = IntValue(q.value(6));
        item.ImeMode = ImeModeFromCode(TextValue(q.value(7)));
        item.Column = d.Defs.ColumnIndex(item.Class);
        view->Items.push_back(std::move(item));
    }
    if (q.lastError().isValid()) return Fail(step, table, DatabaseMessage(q.lastError()));
    Counted(QStringLiteral("COL2"), n);
    if (droppedViews)
        Warn(QStringLiteral("COL: ビュー %1 個を超える %2 個は使いません。").arg(MaxViews).arg(droppedViews));
    if (droppedItems)
        Warn(QStringLiteral("COL2: 1 ビュー %1 列を超える %2 列は使いません。").arg(MaxViewItems).arg(droppedItems));
    // Stored only after the whole query has been read, so a failure leaves d.Views as it was.
    d.Views = std::move(views);
    return true;
}

// Reads the views again after they were changed in the database, leaving the other definitions
// alone. The system database must still be open. On failure the present views stay in use and the
// report holds the reason.
bool TDM::SetView() {
    if (!db_.IsSystemDbOpen()) return Fail(LoadStep::Views, QStringLiteral("COL, COL2"), QStringLiteral("システム・データベースが開いていません。"));
    auto next = std::make_shared<TDefinitionSet>();
    TDefinitionSet& cur = *defs_;
    // LoadViews resolves item names to column indexes, so the scratch set needs the catalogue too.
    next->Defs.ClassDef = cur.Defs.ClassDef;
    if (!LoadViews(*next, LoadStep::Views)) return false;
    // Replaced inside the current set, so everyone who shares it sees the new views. References to
    // the old views or their items are no longer valid.
    cur.Views = std::move(next->Views);
    return true;
}

void TDM::SetMasks(std::vector<std::string> header, std::vector<TMaskClass> masks) {
    // Anything beyond the capacities is cut off without a warning; a caller that wants to tell the
    // user must compare the sizes beforehand.
    if (masks.size() > static_cast<size_t>(MaxMasks)) masks.resize(MaxMasks);
    if (header.size() > static_cast<size_t>(MaxMaskHeaderNames)) header.resize(MaxMaskHeaderNames);
    defs_->MaskHeader = std::move(header);
    defs_->Defs.Masks = std::move(masks);
}

// Reads the kinds of rows a user can add, one per database row, each with a single template record
// holding the values and formats of the catalogue columns.
bool TDM::LoadRowKinds(TDefinitionSet& d) {
    const QString table = QStringLiteral("ROW");
    QSqlDatabase db = db_.SystemDb();
    // The positions 0 to 5 are read by number below; a new fixed column belongs at the end of this
    // list, where the catalogue columns follow on by themselves.
    QStringList columns = {QStringLiteral("SERIAL"), QStringLiteral("title"), QStringLiteral("tree"),
                           QStringLiteral("level"), QStringLiteral("add"), QStringLiteral("leveled")};
    std::vector<int> valueIndex, formatIndex;
    AddCatalogueColumns(db, d.Defs.ClassDef, QStringLiteral("_format"), columns, valueIndex, formatIndex);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = SelectList(db, table, columns) + QStringLiteral(" ORDER BY ") + Ident(db, QStringLiteral("SERIAL"));
    if (!q.exec(sql)) return Fail(LoadStep::RowKinds, table, DatabaseMessage(q.lastError()));
    int n = 0;
    while (q.next()) {
        ++n;
        if (static_cast<int>(d.Defs.RowDefs.size()) >= MaxKinds) continue;
        TDataDef def;
        def.Title = TextValue(q.value(1));
        def.Tree = IntValue(q.value(2));
        def.Level = IntValue(q.value(3));
        auto t = TemplateRecord(d.Defs.ColumnCount());
        t->Kind = 0;
        t->Add = BoolValue(q.value(4));
        t->Leveled = IntValue(q.value(5));
        FillTemplate(*t, q, d.Defs.ClassDef, valueIndex, formatIndex);
        def.Templates.push_back(std::move(t));
        // The one record is in Templates even though the count is 0. For sheet kinds, by contrast,
        // the count equals the size of the list.
        def.TemplateCount = 0;
        d.Defs.RowDefs.push_back(std::move(def));
    }
    if (q.lastError().isValid()) return Fail(LoadStep::RowKinds, table, DatabaseMessage(q.lastError()));
    Counted(table, n);
    if (n > MaxKinds) Warn(QStringLiteral("ROW: %1 行のうち %2 行を超える分は使いません。").arg(n).arg(MaxKinds));
    return true;
}

// Reads the sheet kinds. The rows of one PARENTSEQ form one kind, and each of them gives one
// template of a total row, in SERIAL order. Title, tree and level are taken from the first row of
// the group.
bool TDM::LoadSheetKinds(TDefinitionSet& d) {
    const QString table = QStringLiteral("SHEET");
    QSqlDatabase db = db_.SystemDb();
    QStringList columns = {QStringLiteral("PARENTSEQ"), QStringLiteral("SERIAL"), QStringLiteral("TITLE"),
                           QStringLiteral("TREE"), QStringLiteral("LEVEL"), QStringLiteral("LEVELED")};
    std::vector<int> valueIndex, formatIndex;
    AddCatalogueColumns(db, d.Defs.ClassDef, QStringLiteral("_FORMAT"), columns, valueIndex, formatIndex);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = SelectList(db, table, columns) + QStringLiteral(" ORDER BY ") +
                        Ident(db, QStringLiteral("PARENTSEQ")) + u',' + Ident(db, QStringLiteral("SERIAL"));
    if (!q.exec(sql)) return Fail(LoadStep::SheetKinds, table, DatabaseMessage(q.lastError()));
    int n = 0, droppedKinds = 0, droppedTemplates = 0;
    // Since this starts at 0, rows numbered 0 at the head of the result start no kind and are
    // passed over, as with the views.
    int previous = 0;
    TDataDef* kind = nullptr;
    bool skipping = false;
    while (q.next()) {
        ++n;
        const int parentSeq = IntValue(q.value(0));
        if (parentSeq != previous) {
            previous = parentSeq;
            if (static_cast<int>(d.Defs.SheetDefs.size()) >= MaxKinds) {
                skipping = true;
                ++droppedKinds;
                kind = nullptr;
            } else {
                skipping = false;
                TDataDef def;
                def.Title = TextValue(q.value(2));
                def.Tree = IntValue(q.value(3));
                def.Level = IntValue(q.value(4));
                d.Defs.SheetDefs.push_back(std::move(def));
                kind = &d.Defs.SheetDefs.back();
            }
        }
        // Rows of a kind beyond the capacity are dropped with it and do not count as dropped
        // templates.
        if (!kind || skipping) continue;
        if (kind->TemplateCount >= MaxSheetTemplates) {
            ++droppedTemplates;
            continue;
        }
        auto t = TemplateRecord(d.Defs.ColumnCount());
        t->Kind = 1;
        t->Add = 0;
        t->Leveled = IntValue(q.value(5));
        FillTemplate(*t, q, d.Defs.ClassDef, valueIndex, formatIndex);
        TData* cur = t.get();
        // Link the templates of a kind in both directions. The links are plain pointers; the
        // records are owned through Templates and stay at their addresses when that vector grows.
        if (!kind->Templates.empty()) {
            TData* prev = kind->Templates.back().get();
            prev->Next = cur;
            cur->Prev = prev;
        }
        kind->Templates.push_back(std::move(t));
        kind->TemplateCount = static_cast<int>(kind->Templates.size());
    }
    if (q.lastError().isValid()) return Fail(LoadStep::SheetKinds, table, DatabaseMessage(q.lastError()));
    Counted(table, n);
    if (droppedKinds)
        Warn(QStringLiteral("SHEET: シート種類 %1 個を超える %2 個は使いません。").arg(MaxKinds).arg(droppedKinds));
    if (droppedTemplates)
        Warn(QStringLiteral("SHEET: 1 種類 %1 行を超える合計行 %2 行は使いません。")
                 .arg(MaxSheetTemplates)
                 .arg(droppedTemplates));
    return true;
}

// Reads the pairs of the output map as plain text, without resolving column indexes. The query
// sets no order, so the database decides the order of the pairs and, beyond the limit, which ones
// are kept.
bool TDM::LoadOutputMap(TDefinitionSet& d) {
    const QString table = QStringLiteral("ECO");
    QSqlDatabase db = db_.SystemDb();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(SelectList(db, table, {QStringLiteral("PARENT"), QStringLiteral("CHILD")})))
        return Fail(LoadStep::OutputMap, table, DatabaseMessage(q.lastError()));
    int n = 0;
    while (q.next()) {
        ++n;
        if (d.Defs.EcoMap.EcoCount() >= MaxEcoPairs) continue;
        d.Defs.EcoMap.Pairs.push_back({TextValue(q.value(0)), TextValue(q.value(1))});
    }
    if (q.lastError().isValid()) return Fail(LoadStep::OutputMap, table, DatabaseMessage(q.lastError()));
    Counted(table, n);
    if (n > MaxEcoPairs) Warn(QStringLiteral("ECO: %1 行のうち %2 行を超える分は使いません。").arg(n).arg(MaxEcoPairs));
    return true;
}

void ParseMaskFile(std::string_view bytes, std::vector<std::string>& header, std::vector<TMaskClass>& masks,
                   int* excess, int* firstBadLine) {
    const TMaskFile file = ParseMaskText(bytes, firstBadLine);
    header = file.MaskHeader();
    masks = file.Masks();
    // The number of mask lines that found no place in masks, which is what the caller warns about.
    if (excess) *excess = static_cast<int>(file.Lines.size() - masks.size());
}

void TDM::LoadMasks(TDefinitionSet& d, const QString& folder) {
    const QString path = FindFileNoCase(folder, QStringLiteral("MASK.PSF"));
    QFile f(path);
    // The mask file is optional: if it cannot be opened, the report shows a count of 0 and the
    // load goes on without masks or a warning.
    if (!f.open(QIODevice::ReadOnly)) {
        Counted(QStringLiteral("MASK.PSF"), 0);
        return;
    }
    const QByteArray bytes = f.readAll();
    int excess = 0, badLine = 0;
    ParseMaskFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), d.MaskHeader,
                  d.Defs.Masks, &excess, &badLine);
    // 0 means that no bad line was found, as lines are numbered from 1.
    if (badLine)
        Warn(QStringLiteral("MASK.PSF: %1 行目に Shift-JIS (CP932) でない文字があります。").arg(badLine));
    Counted(QStringLiteral("MASK.PSF"), d.Defs.Masks.size() + excess);
    if (excess) Warn(QStringLiteral("MASK.PSF: マスク %1 個を超える %2 個は使いません。").arg(MaxMasks).arg(excess));
}

namespace {

bool IsQueryText(const QString& r) {
    // The word must be followed by a blank or an asterisk, so a table called SELECTION is still
    // taken as a name. The size test comes first because r[6] does not exist in a bare "SELECT".
    return r.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive) && r.size() > 6 &&
           (r[6].isSpace() || r[6] == u'*');
}

// "SELECT * FROM" the table or view named name, or why there is none.
QString NamedListQuery(const QSqlDatabase& db, const QString& name, QString* problem) {
    // A name that cannot be an identifier is refused before the database is asked for it.
    QString why = NameProblem(db, name);
    if (why.isEmpty()) {
        const QString table = FindTableOrView(db, name);
        // Quote the name that the lookup returned, not the one that was asked for.
        if (!table.isEmpty()) return QStringLiteral("SELECT * FROM ") + QuoteIdentifier(db, table);
        why = QStringLiteral("テーブルまたはビュー「%1」がありません。").arg(name);
    }
    // An empty result tells the caller that there is no query; problem may be null if the reason
    // is not wanted.
    if (problem) *problem = why;
    return QString();
}

// Appends the first field of each row to choices. Nulls are left out but empty strings are kept.
// If reading breaks off midway, the rows read so far remain in choices although the result is
// false.
bool ReadFirstFields(const QSqlDatabase& db, const QString& sql, std::vector<std::string>& choices, QString* error) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        if (error) *error = DatabaseMessage(q.lastError());
        return false;
    }
    while (q.next()) {
        const QVariant v = q.value(0);
        if (!v.isNull()) choices.push_back(TextValue(v));
    }
    if (q.lastError().isValid()) {
        if (error) *error = DatabaseMessage(q.lastError());
        return false;
    }
    return true;
}

}  // namespace

QString ListQueryText(const QSqlDatabase& db, const QString& reference, QString* problem) {
    const QString r = reference.trimmed();
    // Query text is passed on unchanged apart from the trimming, and mistakes in it only show when
    // it is run. Anything else must name an existing table or view.
    if (IsQueryText(r)) return r;
    return NamedListQuery(db, r, problem);
}

bool ReadListChoices(const QSqlDatabase& db, const QString& reference, std::vector<std::string>& choices,
                     QString* error) {
    choices.clear();
    QString problem;
    const QString sql = ListQueryText(db, reference, &problem);
    if (sql.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    return ReadFirstFields(db, sql, choices, error);
}

// Unlike ReadListChoices, this takes name as a table or view name only, so text starting with
// SELECT is looked up as a name too.
bool ReadParameterChoices(const QSqlDatabase& db, const QString& name, std::vector<std::string>& choices,
                          QString* error) {
    choices.clear();
    QString problem;
    const QString sql = NamedListQuery(db, name, &problem);
    if (sql.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    return ReadFirstFields(db, sql, choices, error);
}

// Creates one top sheet for each tree class and, below it, the total rows of the first sheet kind
// that fits. When it returns false, because memory ran out or a template copy was not completed,
// the sheets and rows appended before that stay in doc, so the caller should discard it.
bool BuildNewDocument(const TDefinitionSet& defs, Document& doc, TRecordData& header, ParameterPrompt& prompt,
                      std::string* error) {
    const Definitions& D = defs.Defs;
    header = defs.DefaultHeader;
    // At the start of each pass MaxSeq is the next free number. A first class with two total rows
    // gives the sheet 1 and the totals 2 and 3, and the step at the end of the pass makes it 4 for
    // the next sheet.
    doc.MaxSeq = 1;
    const int columns = D.ColumnCount();
    for (int c = 0; c < D.TreeClassCount(); ++c) {
        const TTreeClass& tc = D.TreeClasses[c];
        auto top = NewRecord(columns);
        if (!top) {
            if (error) *error = "メモリの取得に失敗しました。";
            return false;
        }
        if (D.SummaryTemplate && !CopyFromTemplate(*top, *D.SummaryTemplate, prompt, &D.ClassDef)) {
            if (error) *error = "総括書 (分類 " + std::to_string(c + 1) + ") の作成を中止しました";
            return false;
        }
        // Set after the copy, so that these values win over whatever the template brought along.
        top->Kind = 0;
        top->Owner = nullptr;
        top->ParentSeq = 0;
        top->Add = 1;
        top->Seq = doc.MaxSeq;
        top->Serial = c + 1;
        // An empty caption list still has a first entry, and it is column 0.
        if (columns > 0) top->SetValues(tc.CaptionColCount() > 0 ? tc.CaptionCols[0] : 0, tc.Title);
        // doc takes over the record; the returned pointer is kept as the owner of the total rows.
        TData* sheet = doc.Append(std::move(top));
        for (const TDataDef& kind : D.SheetDefs) {
            // A Tree or Level of 0 fits any. Otherwise Tree must be the 1-based number of this
            // class and Level must be 1, the level of a top sheet. For the second class, a kind
            // with Tree 2 and Level 0 fits, and one with Tree 1 does not.
            if ((kind.Tree != 0 && kind.Tree != c + 1) || (kind.Level != 0 && kind.Level != 1)) continue;
            for (int i = 0; i < kind.TemplateCount && i < static_cast<int>(kind.Templates.size()); ++i) {
                auto total = NewRecord(columns);
                if (!total) {
                    if (error) *error = "メモリの取得に失敗しました。";
                    return false;
                }
                if (!CopyFromTemplate(*total, *kind.Templates[i], prompt, &D.ClassDef)) {
                    if (error)
                        *error = "合計行「" + kind.Title + "」" + std::to_string(i + 1) + " 行目の作成を中止しました";
                    return false;
                }
                total->Kind = 1;
                total->Owner = sheet;
                total->ParentSeq = sheet->Seq;
                // Counted up first, so MaxSeq is the number last given while the totals are made.
                total->Seq = ++doc.MaxSeq;
                total->Serial = i + 1;
                doc.Append(std::move(total));
            }
            // Only the first fitting kind supplies total rows, even if it has no templates at all.
            break;
        }
        ++doc.MaxSeq;
    }
    return true;
}

// True when the folder has a settings file that names a base and the system database of that base
// exists. The database is only looked for, not opened, so a damaged one still counts.
bool HasInstallation(const QString& folder) {
    const QString ini = FindFileNoCase(folder, QLatin1String(SettingsFileName));
    if (!QFileInfo::exists(ini)) return false;
    const QString base = ReadProfileString(ini, QStringLiteral("SYSTEM"), QStringLiteral("FILE"), QString()).trimmed();
    if (base.isEmpty()) return false;
    return QFileInfo::exists(FindFileNoCase(folder, base + QLatin1String(SystemDbSuffix)));
}

}  // namespace tavix
