/*
 * Takes over pastes into line edits when the clipboard belongs to another program. The
 * application-wide filter spots the paste and stops Qt's own handling, and read() posts the fetch
 * to reader_. The text then comes back through a queued call and is inserted into the field.
 */
#include "Velmora/shell/FieldPastes.h"

#include "Velmora/controls/NameField.h"
#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/editor/clipboard/OtherProgramsClipboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(fieldPasteLog, "velmora.window", QtWarningMsg)

} // namespace

FieldPastes::FieldPastes(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
}

bool FieldPastes::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (!field || field->isReadOnly() || !field->isEnabled()) return false;
  std::optional<QClipboard::Mode> mode;
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
    mode = QClipboard::Clipboard;
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
    mode = QClipboard::Selection;
  // Anything else goes on to the field, so a paste from this program's own clipboard works as
  // usual.
  if (!mode || !OtherProgramsClipboard::asksAnotherProgram(*mode)) return false;
  event->accept();
  qCInfo(fieldPasteLog, "a field's paste reads another program's clipboard");
  read(*field, *mode);
  return true;
}

void FieldPastes::read(QLineEdit& field, QClipboard::Mode mode) {
  QPointer<QLineEdit> into(&field);
  QPointer<FieldPastes> self(this);
  reader_.post([into, self, mode] {
    const std::expected<ClipboardContents, OtherProgramsClipboard::Failure> read = OtherProgramsClipboard::read(mode);
    QString text;
    // A failed read or one without plain text leaves `text` empty, and then nothing is inserted.
    if (read)
      for (const auto& [format, bytes] : read->data)
        if (format == ClipboardTypes::kPlain) text = QString::fromUtf8(bytes);
    // Queued to the application object, so the widget is touched only on its thread. Field and
    // filter may have gone meanwhile, hence the checks.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [into, self, text] {
          if (!self || !into || into->isReadOnly() || !into->isEnabled() || text.isEmpty()) return;
          // A field's text is one line: line breaks become spaces, as Qt's
          // own paste does.
          QString line = text;
          // Each character is replaced separately, so "a\r\nb" gets two spaces between the
          // letters.
          line.replace(u'\n', u' ').replace(u'\r', u' ');
          if (auto* name = qobject_cast<NameField*>(into.data()))
            name->insertWithin(line);
          else
            into->insert(line);
        },
        Qt::QueuedConnection);
  });
}

} // namespace velmora
