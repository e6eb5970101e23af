// The editor as the program makes it, on a copy of the sample installation:
// formula engine, recalculation, value prompt, journal, the windows' context
// and a frame whose document windows use them. Tests add what their part
// needs (reference window, report environment) and show the frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../document/mdichild_fixture.h"
#include "../reference/reference_fixture.h"
#include "document/mdichild.h"
#include "shell/mdiform.h"

namespace tavix::testing {

struct EditorOnSample {
    SampleCopy sample;
    std::unique_ptr<FormulaEngine> engine;
    std::unique_ptr<Recalc> recalc;
    TablePrompt prompt;
    UndoStack undo;
    AppContext ctx;
    std::unique_ptr<TMDIForm> frame;

    // Loads the copy and makes the frame, not yet shown.
    void StartEditor() {
        QString error;
        ASSERT_TRUE(sample.Load(&error)) << error.toStdString();
        engine = std::make_unique<FormulaEngine>(sample.Defs().Defs);
        recalc = std::make_unique<Recalc>(*engine);
        ctx = AppContext{&sample.Settings(), &sample.Defs(), engine.get(), recalc.get(), &prompt, &undo,
                         &sample.Dm().Db()};
        frame = std::make_unique<TMDIForm>(sample.Settings());
        frame->SetWindowFactory([this](TMDIForm& f) -> DocumentWindow* { return TMDIChild::Create(f, ctx); });
    }
};

}  // namespace tavix::testing
