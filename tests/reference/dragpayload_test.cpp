// What drags carry between the program's windows: written and read back,
// and data from elsewhere (another run of the program, other programs,
// damaged bytes) taken only where it cannot name our documents.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "reference/dragpayload.h"

namespace tavix {
namespace {

// The bytes a drag of another run would carry: the same layout, another run token.
QByteArray Foreign(qint32 kind, quint64 doc, const std::vector<MasterValue>& fields, quint32 version = 1) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed stream version keeps the encoding of the strings the same whichever Qt the tests are
    // built with.
    out.setVersion(QDataStream::Qt_6_0);
    // The header takes 4 + 8 + 4 + 8 + 4 = 28 bytes. The case cut to 30 bytes therefore ends
    // inside the length of the first field's name. The count is cast because size_t differs in
    // width between platforms.
    out << version << quint64(0x1234) << kind << doc << static_cast<quint32>(fields.size());
    for (const MasterValue& v : fields) out << QString::fromStdString(v.Name) << QString::fromStdString(v.Text) << v.Null;
    return bytes;
}

TEST(DragPayload, WindowDragsAndRecordsReadBackAsWritten) {
    Document doc;
    for (DragKind kind : {DragKind::Tree, DragKind::Grid}) {
        // The returned data belongs to the caller, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(DragData({kind, &doc, {}}, QStringLiteral("a\tb\r")));
        const std::optional<DragPayload> p = ReadDragData(data.get());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Kind, kind);
        // The very pointer comes back, which is meaningful just within the run that wrote it.
        EXPECT_EQ(p->Doc, &doc);
        EXPECT_TRUE(p->Record.empty());
        EXPECT_EQ(data->text(), "a\tb\r");
    }
    // 単価 and 規格 both have empty text and differ in the Null flag alone, so the flag has to travel
    // separately from the text.
    const MasterRecord record = {{"品名", "石膏ボード", false}, {"単価", "", true}, {"規格", "", false}};
    std::unique_ptr<QMimeData> data(DragData({DragKind::Master, nullptr, record}));
    const std::optional<DragPayload> p = ReadDragData(data.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Kind, DragKind::Master);
    ASSERT_EQ(p->Record.size(), 3u);
    EXPECT_EQ(p->Record[0].Text, "石膏ボード");
    EXPECT_TRUE(p->Record[1].Null);
    EXPECT_FALSE(p->Record[2].Null);
    // No text was passed this time, so other programs are offered none.
    EXPECT_FALSE(data->hasText());
}

TEST(DragPayload, DataFromElsewhereNamesNoDocument) {
    const MasterRecord record = {{"品名", "鋼製下地", false}};
    const struct {
        const char* what;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"another run's grid rows", Foreign(static_cast<qint32>(DragKind::Grid), 0x5555, {}), false},
        {"another run's sheet", Foreign(static_cast<qint32>(DragKind::Tree), 0x5555, {}), false},
        {"another run's record", Foreign(static_cast<qint32>(DragKind::Master), 0, record), true},
        {"an unknown kind", Foreign(7, 0, {}), false},
        {"a later version", Foreign(static_cast<qint32>(DragKind::Master), 0, record, 2), false},
        {"cut short", Foreign(static_cast<qint32>(DragKind::Master), 0, record).left(30), false},
        {"nothing", QByteArray(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData data;
        // The bytes are set under the program's own format, so a refusal must come from their
        // content and not from a missing format.
        data.setData(QString::fromLatin1(DragMimeType), c.bytes);
        const std::optional<DragPayload> p = ReadDragData(&data);
        EXPECT_EQ(p.has_value(), c.taken);
        if (p) {
            // A record is plain text and can be used from another run, but it must arrive without
            // a document.
            EXPECT_EQ(p->Doc, nullptr);
            ASSERT_EQ(p->Record.size(), 1u);
            EXPECT_EQ(p->Record[0].Text, "鋼製下地");
        }
    }
    // Text alone, without the program's own format, is not a payload, and neither is a null
    // pointer.
    QMimeData text;
    text.setText(QStringLiteral("鋼製下地\t100"));
    EXPECT_FALSE(ReadDragData(&text));
    EXPECT_FALSE(ReadDragData(nullptr));
}

}  // namespace
}  // namespace tavix
