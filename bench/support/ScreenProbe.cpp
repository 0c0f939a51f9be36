/*
 * Feeds made-up keyboard and mouse input to an X server and reports, with times, which parts of
 * the screen are drawn afterwards. One xcb connection carries both directions: XTEST requests go
 * out, and DAMAGE events for the whole root window come back. Connecting sets up both extensions
 * and must succeed before anything else can run. Each input method first empties the shared queue
 * of updates and returns the time just before its input was sent, so a caller can subtract it from
 * the time of an update waited for later. Both extensions' requests are laid out by hand as 32-bit
 * words.
 */
#include "bench/support/ScreenProbe.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/uio.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

// Core event codes XTEST fakes.
constexpr std::uint8_t kKeyPress = 2;
constexpr std::uint8_t kKeyRelease = 3;
constexpr std::uint8_t kButtonPress = 4;
constexpr std::uint8_t kButtonRelease = 5;
constexpr std::uint8_t kMotion = 6;

// Minor opcodes: XTEST's FakeInput; DAMAGE's QueryVersion and Create.
constexpr std::uint8_t kFakeInput = 2;
constexpr std::uint8_t kDamageQueryVersion = 0;
constexpr std::uint8_t kDamageCreate = 1;
// A report for every drawing, rectangle by rectangle.
constexpr std::uint8_t kRawRectangles = 0;

// xcb allocates replies with malloc, so they must go back through free, not delete.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
// A null reply stays null in the owner, so callers test the result before reading it.
template <class T>
Reply<T> owned(T* reply) {
  return Reply<T>(reply, &std::free);
}

// How a request's answer is taken: a reply waited for, an error checked
// for, or nothing (an error then comes as an event, and is dropped).
enum class Answer { reply, checked, none };

// Sends one request of `words` 32-bit words, its major and minor opcode set;
// the sequence number, for the answer.
unsigned int sendRaw(xcb_connection_t* connection, std::uint32_t* words, std::size_t count, Answer answer) {
  // xcb may use the two slots before the request's own.
  std::array<iovec, 3> parts{};
  parts[2].iov_base = words;
  parts[2].iov_len = count * 4;
  // The last field tells xcb whether the request has no reply; it is 0 only when one is expected,
  // so that xcb keeps its count of replies right.
  const xcb_protocol_request_t request{1, nullptr, 0, static_cast<std::uint8_t>(answer == Answer::reply ? 0 : 1)};
  auto* header = reinterpret_cast<std::uint8_t*>(words);
  // Raw mode leaves the header to the caller. Bytes 2 and 3 hold the length in 32-bit words,
  // header included: 4 for a 16-byte request.
  const auto length = static_cast<std::uint16_t>(count);
  std::memcpy(header + 2, &length, 2);
  // A checked request keeps its error for xcb_wait_for_reply or xcb_request_check; otherwise the
  // error would join the events.
  return xcb_send_request(connection, XCB_REQUEST_RAW | (answer == Answer::none ? 0 : XCB_REQUEST_CHECKED),
                          parts.data() + 2, &request);
}

std::optional<xcb_query_extension_reply_t> extension(xcb_connection_t* connection, const char* name) {
  auto reply = owned(xcb_query_extension_reply(
      connection, xcb_query_extension(connection, std::uint16_t(std::strlen(name)), name), nullptr));
  // The server answers for unknown extensions too, so a reply alone does not mean the extension is
  // there.
  if (!reply || !reply->present) return std::nullopt;
  return *reply;
}

// Asks only for an atom that already exists; a name no client has used yet gives XCB_ATOM_NONE
// instead of being created.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  auto reply = owned(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// Returns null on failure and puts the reason in `why` if given; the half-built probe then goes
// out of scope and its destructor closes the connection.
std::unique_ptr<ScreenProbe> ScreenProbe::connect(const QString& display, QString* why) {
  const auto fail = [&](const char* reason) -> std::unique_ptr<ScreenProbe> {
    if (why) *why = QString::fromLatin1(reason);
    return nullptr;
  };
  std::unique_ptr<ScreenProbe> probe(new ScreenProbe);
  probe->connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
  xcb_connection_t* connection = probe->connection_;
  if (xcb_connection_has_error(connection)) return fail("no X server");
  const xcb_setup_t* setup = xcb_get_setup(connection);
  probe->root_ = xcb_setup_roots_iterator(setup).data->root;
  probe->minKeycode_ = setup->min_keycode;

  const std::optional<xcb_query_extension_reply_t> xtest = extension(connection, "XTEST");
  const std::optional<xcb_query_extension_reply_t> damage = extension(connection, "DAMAGE");
  if (!xtest) return fail("no XTEST extension");
  if (!damage) return fail("no DAMAGE extension");
  probe->xtestOpcode_ = xtest->major_opcode;
  // DAMAGE has a single event, so its first event code is the one receive() looks for.
  probe->damageEvent_ = damage->first_event;

  // DAMAGE answers nothing before its version is asked.
  std::array<std::uint32_t, 3> version{};
  reinterpret_cast<std::uint8_t*>(version.data())[0] = damage->major_opcode;
  reinterpret_cast<std::uint8_t*>(version.data())[1] = kDamageQueryVersion;
  version[1] = 1;
  version[2] = 1;
  const unsigned int asked = sendRaw(connection, version.data(), version.size(), Answer::reply);
  xcb_generic_error_t* error = nullptr;
  // Only the error matters here. The wait also flushes the request, and free accepts the null that
  // comes with an error.
  std::free(xcb_wait_for_reply(connection, asked, &error));
  if (error) {
    std::free(error);
    return fail("DAMAGE refused its version");
  }
  std::array<std::uint32_t, 4> create{};
  reinterpret_cast<std::uint8_t*>(create.data())[0] = damage->major_opcode;
  reinterpret_cast<std::uint8_t*>(create.data())[1] = kDamageCreate;
  // The id is not kept: the damage object lives as long as the connection. At the raw level,
  // reports keep coming without the damage having to be subtracted in between.
  create[1] = xcb_generate_id(connection);
  create[2] = probe->root_;
  reinterpret_cast<std::uint8_t*>(create.data())[12] = kRawRectangles;
  if (xcb_generic_error_t* refused =
          xcb_request_check(connection, {sendRaw(connection, create.data(), create.size(), Answer::checked)})) {
    std::free(refused);
    return fail("DAMAGE refused to report on the root window");
  }

  const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
  auto mapping = owned(xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
  if (!mapping) return fail("no keyboard mapping");
  probe->keysymsPerKeycode_ = mapping->keysyms_per_keycode;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  // Copied, because the keysyms lie inside the reply. They form one flat table, keysymsPerKeycode_
  // entries for each keycode from minKeycode_ on.
  probe->keymap_.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
  return probe;
}

ScreenProbe::~ScreenProbe() {
  if (connection_) xcb_disconnect(connection_);
}

// Finds the largest viewable window of the process among the root's direct children; deeper
// windows are not searched. On equal areas the first one found stays.
std::optional<ScreenProbe::Window> ScreenProbe::windowOf(qint64 pid) {
  const xcb_atom_t pidAtom = atom(connection_, "_NET_WM_PID");
  auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree || pidAtom == XCB_ATOM_NONE) return std::nullopt;
  std::optional<Window> best;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    auto property = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // The property is one 32-bit value; a window without it gives a length of 0 and is passed
    // over.
    if (!property || xcb_get_property_value_length(property.get()) != 4) continue;
    if (*static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) != std::uint32_t(pid)) continue;
    auto attributes = owned(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    auto geometry = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
    if (!geometry) continue;
    // Geometry is relative to the parent, here the root, so the area is in screen coordinates like
    // the damage reports.
    const QRect area(geometry->x, geometry->y, geometry->width, geometry->height);
    if (!best || area.width() * area.height() > best->area.width() * best->area.height())
      best = Window{children[i], area};
  }
  return best;
}

void ScreenProbe::giveKeyboard(const Window& window) {
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window.id, XCB_CURRENT_TIME);
  xcb_flush(connection_);
}

// Dividing the table index by the row width gives the key: with a first keycode of 8 and 7 keysyms
// a key, index 213 is 8 + 30 = 38. The column is lost, so a shifted keysym gives the bare key. 0,
// never a valid keycode, means not found.
std::uint8_t ScreenProbe::keycodeOf(std::uint32_t keysym) {
  for (std::size_t i = 0; i < keymap_.size(); ++i)
    if (keymap_[i] == keysym) return std::uint8_t(minKeycode_ + int(i) / keysymsPerKeycode_);
  return 0;
}

// Queues one FakeInput request without flushing, so callers decide what leaves together. Word 2,
// the delay, stays 0: the input happens at once. `at` counts only for motion, where a detail of 0
// makes it an absolute position on the root.
void ScreenProbe::fake(std::uint8_t type, std::uint8_t detail, QPoint at) {
  std::array<std::uint32_t, 9> request{};
  auto* bytes = reinterpret_cast<std::uint8_t*>(request.data());
  bytes[0] = xtestOpcode_;
  bytes[1] = kFakeInput;
  bytes[4] = type;
  bytes[5] = detail;
  if (type == kMotion) {
    request[3] = root_;
    const auto x = std::int16_t(at.x());
    const auto y = std::int16_t(at.y());
    std::memcpy(bytes + 24, &x, 2);
    std::memcpy(bytes + 26, &y, 2);
  }
  sendRaw(connection_, request.data(), request.size(), Answer::none);
}

ScreenProbe::Clock::time_point ScreenProbe::press(std::uint32_t keysym, bool withControl) {
  const std::uint8_t key = keycodeOf(keysym);
  const std::uint8_t controlKey = keycodeOf(Keysym::control);
  if (withControl) fake(kKeyPress, controlKey);
  // What reached the screen before the input cannot show its result.
  forget();
  const Clock::time_point sent = Clock::now();
  fake(kKeyPress, key);
  // Flushed before the release is queued, so the press does not wait for it.
  xcb_flush(connection_);
  fake(kKeyRelease, key);
  if (withControl) fake(kKeyRelease, controlKey);
  xcb_flush(connection_);
  return sent;
}

void ScreenProbe::movePointer(QPoint at) {
  fake(kMotion, 0, at);
  xcb_flush(connection_);
}

ScreenProbe::Clock::time_point ScreenProbe::click(QPoint at) {
  // The move is flushed ahead of forget() and the clock, so the time returned belongs to the
  // button alone.
  movePointer(at);
  // What reached the screen before the input cannot show its result.
  forget();
  const Clock::time_point sent = Clock::now();
  fake(kButtonPress, 1);
  fake(kButtonRelease, 1);
  xcb_flush(connection_);
  return sent;
}

ScreenProbe::Clock::time_point ScreenProbe::wheel(QPoint at, int steps, bool withControl) {
  movePointer(at);
  const std::uint8_t controlKey = keycodeOf(Keysym::control);
  if (withControl) fake(kKeyPress, controlKey);
  // What reached the screen before the input cannot show its result.
  forget();
  const Clock::time_point sent = Clock::now();
  // Buttons 4 and 5 are the wheel turned away and towards the person.
  const std::uint8_t button = steps > 0 ? 4 : 5;
  // X turns the wheel by button clicks, one press and release a step: -3 clicks button 5 three
  // times, and 0 sends none.
  for (int step = 0; step < std::abs(steps); ++step) {
    fake(kButtonPress, button);
    fake(kButtonRelease, button);
  }
  if (withControl) fake(kKeyRelease, controlKey);
  xcb_flush(connection_);
  return sent;
}

// Moves waiting damage reports into updates_, blocking for at most `ms`; 0 does not block. Events
// xcb has already read are taken first, since poll() sees only the socket and would sleep past
// them.
void ScreenProbe::receive(int ms) {
  const auto take = [this](xcb_generic_event_t* event) {
    // The time of an update is when it was read here, not when the server drew.
    const Clock::time_point at = Clock::now();
    // The top bit only marks events another client sent. Anything but a damage report is just
    // freed.
    if ((event->response_type & 0x7f) == damageEvent_) {
      // The report's area: x, y, width, height at byte 16.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(event);
      std::int16_t x, y;
      std::uint16_t width, height;
      std::memcpy(&x, bytes + 16, 2);
      std::memcpy(&y, bytes + 18, 2);
      std::memcpy(&width, bytes + 20, 2);
      std::memcpy(&height, bytes + 22, 2);
      updates_.push_back({at, QRect(x, y, width, height)});
    }
    std::free(event);
  };
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) take(event);
  pollfd wait{xcb_get_file_descriptor(connection_), POLLIN, 0};
  if (ms > 0 && ::poll(&wait, 1, ms) <= 0) return;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) take(event);
}

// Hands out the oldest wanted update. Unwanted ones before it are dropped for good, later ones
// stay queued for the next call. `meanwhile` runs once a round, and waits then shrink from 100 to
// 2 ms so that it runs often.
std::optional<ScreenProbe::Update> ScreenProbe::nextUpdate(const std::function<bool(const Update&)>& wanted,
                                                           std::chrono::milliseconds within,
                                                           const std::function<void()>& meanwhile) {
  const Clock::time_point end = Clock::now() + within;
  for (;;) {
    if (meanwhile) meanwhile();
    while (!updates_.empty()) {
      const Update update = updates_.front();
      updates_.pop_front();
      if (wanted(update)) return update;
    }
    // Rounded up, so that a last 0.4 ms still waits 1 ms instead of counting as over.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0 || xcb_connection_has_error(connection_)) return std::nullopt;
    receive(int(std::min<long long>(left, meanwhile ? 2 : 100)));
  }
}

// True once no update has come for `quiet`, counted from the call or the latest update; the queue
// is then empty. False when `within` runs out first.
bool ScreenProbe::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds within) {
  const Clock::time_point end = Clock::now() + within;
  Clock::time_point last = Clock::now();
  while (Clock::now() < end) {
    updates_.clear();
    receive(10);
    if (!updates_.empty()) last = updates_.back().at;
    if (Clock::now() - last >= quiet) {
      updates_.clear();
      return true;
    }
  }
  return false;
}

void ScreenProbe::forget() {
  // Reports still in the socket must be read in as well, or they would turn up after the input as
  // if it had caused them.
  receive(0);
  updates_.clear();
}

QImage ScreenProbe::grab(const QRect& area) {
  auto image = owned(xcb_get_image_reply(connection_,
                                         xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                       std::int16_t(area.x()), std::int16_t(area.y()),
                                                       std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u),
                                         nullptr));
  // Fewer than 4 bytes a pixel means another pixel layout, which gives a null image.
  if (!image || xcb_get_image_data_length(image.get()) < area.width() * area.height() * 4) return {};
  // A 24-bit screen's pixels come as 32-bit words, blue first.
  QImage pixels(xcb_get_image_data(image.get()), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32);
  // `pixels` only borrows the reply's memory, which is freed on return, so the caller needs a deep
  // copy.
  return pixels.copy();
}

} // namespace velmora
