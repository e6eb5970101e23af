#include "document/mdichild_values.h"

#include <algorithm>

#include <QPainter>
#include <QTimer>

#include "definitions/loader.h"
#include "document/entrymark.h"
#include "document/mdichild.h"
#include "document/sheetgrid.h"
#include "document/statuspanel.h"
#include "document/statuspanels.h"
#include "document/summaryform.h"

namespace tavix {

ShownValues::~ShownValues() {
    if (bound_) bound_->SetPainter({});
}

void ShownValues::Bind() {
    if (StatusPanels* p = w_.frame_.Panels()) {
        p->Clear();
        const int unit = FontHeight(w_.ui_.Grid->font()) - 4;
        for (const TSmfPair& pair : w_.Defs().SummaryMap.Pairs) p->AddPanel(unit * pair.Width, true);
        p->AddPanel(0, false);
        p->SetPainter([this](QPainter& painter, int panel, const QRect& rect) { StatusBarDrawPanel(painter, panel, rect); },
                      [this](int panel) {
                          const Definitions& defs = w_.Defs();
                          const auto& pairs = defs.SummaryMap.Pairs;
                          if (panel < static_cast<int>(pairs.size()))
                              return SummaryPanelText(pairs[panel], LastTotalRow(w_.SummarySheet()));
                          const SheetGrid* grid = w_.ui_.Grid;
                          const QPoint at = grid->currentCell();
                          return NoNumberMessage(defs.ClassDef, grid->recordAt(at.y()).Record,
                                                 grid->catalogueColumn(at.x()));
                      });
        bound_ = p;
    }
    SetStatus();
}

void ShownValues::Unbind() {
    if (StatusPanels* p = w_.frame_.Panels()) {
        p->Clear();
        if (bound_ == p) p->SetPainter({});
    }
    bound_ = nullptr;
}

void ShownValues::RecalcForm() {
    const Definitions& defs = w_.Defs();
    auto show = [&defs](const std::vector<TFieldText*>& fields, const TData* record) {
        for (TFieldText* f : fields) f->ShowCell(defs.ClassDef, record, defs.ColumnIndex(f->Tag->Field));
    };
    if (TData* summary = w_.SummarySheet()) show(w_.ui_.FormTexts, summary);
    if (TData* sheet = w_.SelectedSheet()) show(w_.ui_.TitleTexts, sheet);
}

void ShownValues::RefreshAfterCalc() {
    RecalcForm();
    w_.fields_.PlaceForm();
    w_.fields_.PlaceTitle();
    SetStatus();
}

void ShownValues::SetStatus() {
    if (StatusPanels* p = w_.frame_.Panels()) p->Refresh();
}

void ShownValues::StatusBarDrawPanel(QPainter& painter, int panel, const QRect& rect) {
    const auto& pairs = w_.Defs().SummaryMap.Pairs;
    if (panel < 0 || panel >= static_cast<int>(pairs.size())) return;
    PaintSummaryPanel(painter, rect, pairs[panel], LastTotalRow(w_.SummarySheet()));
}

void ShownValues::Timer2Timer() {
    w_.ui_.Timer2->stop();
    SheetGrid* grid = w_.ui_.Grid;
    const int lastCol = grid->leftCol() + grid->visibleColCount();
    const int lastRow = grid->topRow() + grid->visibleRowCount();
    QRect from = grid->cellRect(0, grid->topRow());
    QRect to = grid->cellRect(std::min(lastCol, grid->columnCount() - 1), std::min(lastRow, grid->rowCount() - 1));
    if (from.isValid()) grid->viewport()->update(to.isValid() ? from.united(to) : grid->viewport()->rect());
    else grid->viewport()->update();
}

}  // namespace tavix
