#pragma once
// The rules of suggested titles, as pure functions: what counts as a change
// of a thought's writing, how long writing is shortened before it is sent,
// the request and reply of a thought's naming decision and what of a reply
// is accepted, and a workspace's naming text, its word change test and the
// title accepted from a reply.

#include "Velmora/intelligence/ModelError.h"

#include "core/model/Collection.h"
#include "core/model/Workspace.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora::naming {

// The writing's words joined by single spaces (any run of white space, line
// breaks included, counts as one gap).
QString normalisedWriting(const QString& text);

// At most 12,000 characters are sent whole; longer writing is sent as its
// first 8,000 and last 4,000 characters around a "[Middle omitted]" line.
QString shortenedWriting(const QString& text);

inline constexpr qsizetype longestThoughtTitle = 100;
inline constexpr qsizetype longestWorkspaceTitle = 90;
inline constexpr qsizetype shortestWorkspaceWriting = 25;
inline constexpr qsizetype longestWorkspaceWriting = 14000;
inline constexpr double unchangedWordShare = 0.58;

struct ThoughtNamingDecision {
  enum class Kind { wait, keep, name };
  Kind kind = Kind::wait;
  QString title; // name only

  friend bool operator==(const ThoughtNamingDecision&, const ThoughtNamingDecision&) = default;
};

QString thoughtNamingInstructions();
QJsonObject thoughtNamingSchema();
// {"existingTitle", "previousWriting" (when there is a record), "writing"},
// each as given (the caller shortens).
QByteArray thoughtNamingInput(const QString& existingTitle, const std::optional<QString>& previousWriting,
                              const QString& writing);
// The decision a reply makes, or the unreadable / invalid name sentence.
ModelResult<ThoughtNamingDecision> thoughtNamingDecision(const QJsonObject& reply);
QString unreadableNamingReply();
QString invalidName();
QString unassessableWriting();

// A trimmed title fit to show: 1 to `longest` characters, no line break,
// at least one letter or number.
bool isAcceptableTitle(const QString& trimmed, qsizetype longest);

// The texts of a workspace's kept, available cards, a blank line apart.
QString workspaceNamingText(const Collection& library, const Workspace& workspace);
// Whether the kept writing's words moved far enough from the recorded ones
// to ask again: shared words / all words below 0.58.
bool meaningfullyChanged(const QString& before, const QString& after);
QString workspaceTitleInstructions();
QJsonObject workspaceTitleSchema();
QString workspaceTitleInput(const QString& existingTitle, const QString& namingText);
// The reply's title as the model returned it, when it is a string of at
// least one character; nothing otherwise. It is not trimmed or judged: the
// workspace takes it cut to its first 90 characters.
std::optional<QString> workspaceReplyTitle(const QJsonObject& reply);

} // namespace velmora::naming
