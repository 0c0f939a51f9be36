/*
 * Fetches a page and then its site's icon, and joins both into one record. Each call to fetch()
 * creates a Fetch object that goes from start() to startIcon() to finish(), while title and icon
 * are parsed on the parsing queue and handed back to it. A page that yields no title does not end
 * the work, as the icon is still tried. The limits of both requests come from the owner.
 */
#include "Velmora/links/LinkPageFetcher.h"

#include "Velmora/links/LinkMetadataEntry.h"
#include "Velmora/links/PageTitle.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"
#include "core/foundation/Pending.h"
#include "core/interchange/LinkAddress.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include <memory>

namespace velmora {

namespace page_fetch {

// Takes the charset parameter in lower case, without quotes: `text/html; Charset="UTF-8"; a=b`
// gives utf-8. The 8 skipped is the length of "charset=". Nothing is returned when the parameter
// is missing or has no value.
std::optional<QByteArray> charsetOf(const QByteArray& contentType) {
  const QByteArray lower = contentType.toLower();
  const qsizetype at = lower.indexOf("charset=");
  if (at < 0) return std::nullopt;
  QByteArray value = lower.mid(at + 8);
  const qsizetype end = value.indexOf(';');
  if (end >= 0) value.truncate(end);
  value = value.trimmed();
  if (value.startsWith('"') || value.startsWith('\'')) value = value.mid(1);
  if (value.endsWith('"') || value.endsWith('\'')) value.chop(1);
  return value.isEmpty() ? std::nullopt : std::optional(value);
}

// Parameters and case are dropped before comparing, so "Text/HTML; charset=utf-8" counts as HTML
// and an empty type does not.
bool isHtml(const QByteArray& contentType) {
  const QByteArray type = contentType.split(';').front().trimmed().toLower();
  return type == "text/html" || type == "application/xhtml+xml";
}

bool successful(const FetchAnswer& answer) {
  return answer.status >= 200 && answer.status <= 299;
}

} // namespace page_fetch

// One fetch: the page, then the icon. Lives until it fulfils its promise.
class LinkPageFetcher::Fetch final : public QObject {
public:
  // Being a child of the fetcher, an unfinished fetch is deleted along with it; otherwise finish()
  // disposes of it.
  Fetch(LinkPageFetcher& owner, QUrl url) : QObject(&owner), owner_(owner), url_(std::move(url)) {}

  Pending<LinkMetadataEntry> future() { return promise_.pending(); }

  void start() {
    FetchLimits limits;
    limits.deadline = owner_.limits_.pageDeadline;
    limits.mostBytes = owner_.limits_.mostPageBytes;
    // What is past the limit is left unread: the head is in the first part.
    limits.refuseDeclaredLonger = false;
    limits.mostRedirects = owner_.limits_.mostRedirects;
    // Shared, because the receiver is moved into the gate while the completion handler below reads
    // the same buffers.
    auto body = std::make_shared<QByteArray>();
    auto charset = std::make_shared<std::optional<QByteArray>>();
    FetchReceiver receiver{[charset](const FetchAnswer& answer) {
                             // Nothing of it is wanted otherwise.
                             if (!page_fetch::successful(answer) || !page_fetch::isHtml(answer.contentType))
                               return false;
                             *charset = page_fetch::charsetOf(answer.contentType);
                             return true;
                           },
                           [body](QByteArrayView piece) {
                             body->append(piece);
                             // Searches all the bytes so far and not just the new piece, so a tag
                             // split as "</he" and "ad>" is still found. Returning false ends the
                             // reading.
                             return !body->contains("</head") && !body->contains("</HEAD") && !body->contains("</Head");
                           }};
    owner_.gate_.fetch(url_, limits, std::move(receiver))
        .then(
            this,
            [this, body, charset](const FetchOutcome& outcome) {
              // A page cut short by the receiver or by the size limit is still usable, since the
              // title stands in the head. Other endings give no title.
              const bool read = outcome.end == FetchEnd::complete || outcome.end == FetchEnd::stopped ||
                                outcome.end == FetchEnd::tooLarge;
              if (!read || body->isEmpty() || !outcome.answer || !page_fetch::successful(*outcome.answer) ||
                  !page_fetch::isHtml(outcome.answer->contentType))
                return startIcon();
              // The task gets its own copies of the bytes and charset and does not touch this
              // object from the queue; only the continuation sets title_.
              runOnQueue(owner_.parsing_, [head = *body, charset = *charset] {
                return pageTitle(head, charset);
              }).then(this, [this](std::optional<QString> title) {
                title_ = std::move(title);
                startIcon();
              });
            },
            [this] { finish(); });
  }

private:
  void startIcon() {
    QUrl icon = url_;
    icon.setPath(QStringLiteral("/favicon.ico"));
    icon.setQuery(QString());
    icon.setFragment(QString());
    FetchLimits limits;
    limits.deadline = owner_.limits_.iconDeadline;
    limits.mostBytes = owner_.limits_.mostIconBytes;
    limits.mostRedirects = owner_.limits_.mostRedirects;
    auto body = std::make_shared<QByteArray>();
    FetchReceiver receiver{page_fetch::successful, [body](QByteArrayView piece) {
                             body->append(piece);
                             return true;
                           }};
    owner_.gate_.fetch(icon, limits, std::move(receiver))
        .then(
            this,
            [this, body](const FetchOutcome& outcome) {
              // Unlike the page, the icon must arrive whole, as part of an image file is of no
              // use. On any other ending the record goes out with just the title, if there is one.
              if (outcome.end != FetchEnd::complete || body->isEmpty()) return finish();
              runOnQueue(owner_.parsing_, [bytes = *body, side = owner_.limits_.largestIconSide] {
                return LinkPageFetcher::cacheIcon(bytes, side);
              }).then(this, [this](std::optional<QByteArray> cached) {
                icon_ = std::move(cached);
                finish();
              });
            },
            [this] { finish(); });
  }

  // Fulfils the promise with whatever was found, so title and icon may both be absent. Deletion is
  // deferred because this runs inside callbacks of the object itself.
  void finish() {
    promise_.fulfil(LinkMetadataEntry{title_, icon_, owner_.clock_.now()});
    deleteLater();
  }

  LinkPageFetcher& owner_;
  QUrl url_;
  Promise<LinkMetadataEntry> promise_;
  std::optional<QString> title_;
  std::optional<QByteArray> icon_;
};

LinkPageFetcher::LinkPageFetcher(DelayedCalls& delays, TaskQueue& parsing, const Clock& clock, LinkFetchLimits limits,
                                 QObject* parent)
    : QObject(parent),
      gate_(delays, limits.privateAddresses ? FetchAddresses::any : FetchAddresses::publicOnly),
      parsing_(parsing),
      clock_(clock),
      limits_(limits) {}

Pending<LinkMetadataEntry> LinkPageFetcher::fetch(const QString& url) {
  const std::optional<LinkURL> address = LinkAddress::url(url);
  // An address that cannot be parsed goes on as an empty QUrl, so the caller gets a pending record
  // in this case too.
  auto* fetch = new Fetch(*this, address ? QUrl(address->absoluteString()) : QUrl());
  // Taken before start(), so the caller's handle exists however soon the fetch ends.
  Pending<LinkMetadataEntry> future = fetch->future();
  fetch->start();
  return future;
}

std::optional<QByteArray> LinkPageFetcher::cacheIcon(const QByteArray& bytes, int largestSide) {
  QBuffer source;
  source.setData(bytes);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  const QSize declared = reader.size();
  // The declared size is read from the header without decoding the pixels. Some formats do not
  // give one, so the decoded image is measured again below.
  if (declared.isValid() && (declared.width() > largestSide || declared.height() > largestSide)) return std::nullopt;
  const QImage image = reader.read();
  if (image.isNull() || image.width() <= 0 || image.width() > largestSide || image.height() > largestSide)
    return std::nullopt;
  // The aspect ratio is ignored, so a 16 by 32 icon is widened to 32 by 32. ARGB32 keeps
  // transparency through the scaling.
  const QImage square =
      image.convertToFormat(QImage::Format_ARGB32).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray tiff;
  QBuffer out(&tiff);
  out.open(QIODevice::WriteOnly);
  // Saving fails when Qt has no TIFF plugin at hand; the chip then simply has no fetched icon.
  if (!square.save(&out, "TIFF") || tiff.isEmpty()) return std::nullopt;
  return tiff;
}

} // namespace velmora
