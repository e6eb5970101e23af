// Definition tables the engine reads: the column catalogue, tree classes,
// roll-up pairs, output pairs, print masks and the record templates of row
// and sheet kinds. They are filled once (from the system database, or in code
// by tests) and read-only while documents are open.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavix {

struct TData;

// Fixed capacities of the data model.
inline constexpr int MaxColumns = 60;
inline constexpr int MaxFileColumns = 58;  // 12 + 2 * 58 = 128 header names
inline constexpr int MaxTreeClasses = 7;
inline constexpr int MaxCaptionCols = 129;
inline constexpr int MaxSummaryPairs = 8;
inline constexpr int MaxEcoPairs = 8;
inline constexpr int MaxMasks = 60;
inline constexpr int MaxKinds = 17;
inline constexpr int MaxSheetTemplates = 8;

struct TClass {
    std::string FieldName;
    int ValueType = 0;  // 1 numeric, 0 text
    std::string Reference;
    int Cols = 0;
    int Size = 0;
};

struct TClassDef {
    std::vector<TClass> Columns;  // ColumnCount entries
    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    bool IsNumeric(int column) const {
        return column >= 0 && column < ColumnCount() && Columns[column].ValueType == 1;
    }
    // The column names a reference table: its editors offer a drop-down list.
    bool HasDropDownList(int column) const {
        return column >= 0 && column < ColumnCount() && !Columns[column].Reference.empty();
    }
};

// First catalogue index whose FieldName equals name exactly; 0 when none.
int ColumnIndex(const TClassDef& classDef, const std::string& name);

struct TTreeClass {
    std::string Name;
    std::vector<int> CaptionCols;  // CaptionColCount entries
    std::string Title;
    int Level = 0;
    int CaptionColCount() const { return static_cast<int>(CaptionCols.size()); }
};

struct TSmfPair {
    std::string Child, Title, Parent;
    int Width = 0;
    int ChildCol = 0, ParentCol = 0;
};

struct TSmf {
    std::vector<TSmfPair> Pairs;  // SummaryCount entries
    int SummaryCount() const { return static_cast<int>(Pairs.size()); }
};

struct TEcoPair {
    std::string Parent, Child;
};

struct TEco {
    std::vector<TEcoPair> Pairs;
    int EcoCount() const { return static_cast<int>(Pairs.size()); }
};

struct TMaskClass {
    std::string MaskClass;
    std::string Condition;
};

// A row kind (one template in Templates[0], TemplateCount 0) or a sheet kind
// (TemplateCount total-row templates linked through Prev and Next).
struct TDataDef {
    std::string Title;
    int Tree = 0;
    int Level = 0;
    int TemplateCount = 0;
    std::vector<std::unique_ptr<TData>> Templates;
    TDataDef();
    ~TDataDef();
    TDataDef(TDataDef&&) noexcept;
    TDataDef& operator=(TDataDef&&) noexcept;
};

// The definition tables that engine operations consult.
struct Definitions {
    TClassDef ClassDef;
    std::vector<TTreeClass> TreeClasses;
    TSmf SummaryMap;
    TEco EcoMap;
    std::vector<TMaskClass> Masks;
    std::vector<TDataDef> RowDefs;
    std::vector<TDataDef> SheetDefs;
    std::unique_ptr<TData> SummaryTemplate;
    std::unique_ptr<TData> TitleTemplate;

    Definitions();
    ~Definitions();
    Definitions(Definitions&&) noexcept;
    Definitions& operator=(Definitions&&) noexcept;

    int ColumnCount() const { return ClassDef.ColumnCount(); }
    int ColumnIndex(const std::string& name) const { return tavix::ColumnIndex(ClassDef, name); }
    int TreeClassCount() const { return static_cast<int>(TreeClasses.size()); }
};

}  // namespace tavix
