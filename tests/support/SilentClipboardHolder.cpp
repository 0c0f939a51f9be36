// Another program for the journeys that copied something and then stopped
// answering: it takes the X clipboard and the primary selection, then lets
// every request for them go unanswered, as a frozen program does.
//
//   velmora_silent_clipboard_holder
//
// It says "holding the clipboard" once it holds both, and "asked <n>" each
// time someone asks it for them, on its error channel. It stays until it is
// ended.
#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>

namespace {

// X's SelectionRequest event, read off the raw event's first byte (the
// event's type, its high bit telling a sent event).
constexpr std::uint8_t kSelectionRequest = 30;

class SwallowedRequests final : public QAbstractNativeEventFilter {
public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    if ((static_cast<const std::uint8_t*>(message)[0] & 0x7f) != kSelectionRequest) return false;
    std::fprintf(stderr, "asked %d\n", ++asked_);
    std::fflush(stderr);
    return true;
  }

private:
  int asked_ = 0;
};

} // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  SwallowedRequests swallowed;
  application.installNativeEventFilter(&swallowed);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("never handed over"), QClipboard::Clipboard);
  clipboard->setText(QStringLiteral("never handed over"), QClipboard::Selection);
  while (!clipboard->ownsClipboard() || !clipboard->ownsSelection()) QCoreApplication::processEvents();
  std::fprintf(stderr, "holding the clipboard\n");
  std::fflush(stderr);
  return application.exec();
}
