/*
 * Packs a DragPayload into the program's own MIME format and unpacks it again, and runs drags
 * through a replaceable function. DragData and ReadDragData share one layout: version, run token,
 * kind, document address and field count, then name, text and null flag for each field. A change
 * on one side needs the same change on the other and a new PayloadVersion.
 */
#include "reference/dragpayload.h"

#include <QByteArray>
#include <QDataStream>
#include <QDrag>
#include <QIODevice>
#include <QMimeData>
#include <QRandomGenerator>

#include "definitions/enginetext.h"

namespace tavix {

namespace {

constexpr quint32 PayloadVersion = 1;
// A master record has a few dozen fields; more is damaged data.
constexpr quint32 MaxFields = 4096;

// Tells this run of the program from any other: window drags name
// documents by address, which mean nothing elsewhere.
quint64 RunToken() {
    static const quint64 token = QRandomGenerator::system()->generate64();
    return token;
}

DragRunner& Runner() {
    static DragRunner runner;
    return runner;
}

}  // namespace

QMimeData* DragData(const DragPayload& payload, const QString& text) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Writer and reader fix the same stream format, so the encoding does not shift with the Qt
    // release in use.
    out.setVersion(QDataStream::Qt_6_0);
    out << PayloadVersion << RunToken() << static_cast<qint32>(payload.Kind)
        << static_cast<quint64>(reinterpret_cast<quintptr>(payload.Doc));
    out << static_cast<quint32>(payload.Record.size());
    for (const MasterValue& v : payload.Record)
        out << QString::fromStdString(v.Name) << ToQString(v.Text) << v.Null;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(DragMimeType), bytes);
    if (!text.isEmpty()) data->setText(text);
    return data;
}

std::optional<DragPayload> ReadDragData(const QMimeData* data) {
    if (!data || !data->hasFormat(QString::fromLatin1(DragMimeType))) return std::nullopt;
    const QByteArray bytes = data->data(QString::fromLatin1(DragMimeType));
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0, fields = 0;
    quint64 token = 0, doc = 0;
    qint32 kind = 0;
    in >> version >> token >> kind >> doc >> fields;
    // Truncated data shows up in the stream's status. The field count is bounded before the loop
    // relies on it: 4096 passes, 4097 does not.
    if (in.status() != QDataStream::Ok || version != PayloadVersion || fields > MaxFields) return std::nullopt;
    DragPayload p;
    // Matching the known values one by one keeps a foreign number from becoming a DragKind.
    switch (kind) {
    case static_cast<qint32>(DragKind::Tree): p.Kind = DragKind::Tree; break;
    case static_cast<qint32>(DragKind::Grid): p.Kind = DragKind::Grid; break;
    case static_cast<qint32>(DragKind::Master): p.Kind = DragKind::Master; break;
    default: return std::nullopt;
    }
    // A record carries no address, so its token is not compared and Doc stays null.
    if (p.Kind != DragKind::Master) {
        if (token != RunToken()) return std::nullopt;
        p.Doc = reinterpret_cast<const Document*>(static_cast<quintptr>(doc));
    }
    for (quint32 i = 0; i < fields; ++i) {
        QString name, text;
        bool null = false;
        in >> name >> text >> null;
        if (in.status() != QDataStream::Ok) return std::nullopt;
        p.Record.push_back({name.toStdString(), ToEngineText(text), null});
    }
    return p;
}

// The previous runner is returned so that it can be put back; an empty one restores QDrag::exec.
DragRunner SetDragRunner(DragRunner runner) {
    DragRunner old = std::move(Runner());
    Runner() = std::move(runner);
    return old;
}

Qt::DropAction RunDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction preferred) {
    if (!Runner()) return drag.exec(actions, preferred);  // exec lets go of the drag itself
    const Qt::DropAction done = Runner()(drag, actions, preferred);
    // deleteLater waits for the event loop, so the caller's reference is still valid on return.
    drag.deleteLater();
    return done;
}

}  // namespace tavix
