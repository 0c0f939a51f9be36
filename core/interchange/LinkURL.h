#pragma once
// A URL read from text the way the desktop platform's URL parser reads it
// (RFC 3986, encoding invalid characters rather than refusing them).
//
// Contract:
// - parse() splits the text into scheme, user, password, host, port, path,
//   query and fragment by their delimiters, without normalising anything: the
//   scheme keeps its letter case, the host its case and escapes.
// - A component holding characters not allowed where it stands is
//   percent-encoded as UTF-8 (a bare "%" included); a host that is not valid is
//   IDNA-encoded instead (IP literals are percent-encoded). The other
//   components are kept exactly as written.
// - parse() gives nothing when the text cannot be made valid: an invalid
//   scheme, a port that is not all digits, junk after an IP literal, or a host
//   that stays invalid after IDNA encoding.
// - Component accessors give the encoded forms, except host(), pathComponents()
//   and lastPathComponent(), which are percent-decoded as the platform's are.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace velmora {

class LinkURL {
public:
  static std::optional<LinkURL> parse(QStringView text);

  // The whole URL text, with any encoding parse() applied.
  const QString& absoluteString() const { return absolute_; }
  // As written ("HTTPS" stays upper-case); absent for a relative reference.
  const std::optional<QString>& scheme() const { return scheme_; }
  const std::optional<QString>& user() const { return user_; }
  const std::optional<QString>& password() const { return password_; }
  // As written, with the brackets of an IP literal; present whenever the text
  // has an authority ("//"), possibly empty.
  const std::optional<QString>& encodedHost() const { return host_; }
  // Percent-decoded, without IP-literal brackets. Absent without an authority,
  // for an authority that is entirely empty ("https:///x"), or when the host's
  // escapes do not decode.
  std::optional<QString> host() const;
  // The port number; absent when not written, empty, or too large.
  std::optional<std::int64_t> port() const;
  const QString& path() const { return path_; }
  const std::optional<QString>& query() const { return query_; }
  const std::optional<QString>& fragment() const { return fragment_; }

  // "/" first for an absolute path, then each non-empty segment decoded (a
  // segment that does not decode gives ""); no trailing "/" entry.
  QStringList pathComponents() const;
  // The path's last segment, trailing slashes ignored ("/" for a path of
  // slashes only, "" for an empty path), decoded; "" when it does not decode.
  QString lastPathComponent() const;

  friend bool operator==(const LinkURL&, const LinkURL&) = default;

private:
  QString absolute_;
  std::optional<QString> scheme_;
  std::optional<QString> user_;
  std::optional<QString> password_;
  std::optional<QString> host_;
  std::optional<QString> portText_;
  QString path_;
  std::optional<QString> query_;
  std::optional<QString> fragment_;
  bool ipLiteral_ = false;

  friend struct LinkURLParser;
};

// Removes percent-encoding strictly: every "%" must be followed by two hex
// digits and the decoded bytes must be valid UTF-8; otherwise nothing.
std::optional<QString> removingPercentEncoding(QStringView text);

} // namespace velmora
