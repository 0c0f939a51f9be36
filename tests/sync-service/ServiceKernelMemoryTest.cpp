// What the kernel keeps for the service's sockets counts as much as what
// the service keeps: many connections each asking for a large page and
// never reading it must not leave megabytes queued per socket in the
// kernel, neither in the connections the service holds nor in those it
// closed (an ordinary close leaves the unsent answer queued for as long as
// the client keeps its end open). Measured on the real program, as the
// host's TCP memory (/proc/net/sockstat) and as what the sockets on the
// service's port hold (/proc/net/tcp). Likewise what connections that send
// and never read leave waiting in the kernel's receive buffers, and the
// memory their buffers took in the service, which goes back to the system
// once they are gone (/proc/<pid>/status).
#include "RawClient.h"
#include "ServiceProgram.h"

#include "core/model/Block.h"
#include "core/sync/SyncExchangeEnvelope.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueText.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora::service::testing {
namespace {

using velmora::testing::runUntil;

// The host's TCP memory, in bytes: the "mem" pages of /proc/net/sockstat.
qint64 hostTcpMemory() {
  QFile sockstat(QStringLiteral("/proc/net/sockstat"));
  if (!sockstat.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : sockstat.readAll().split('\n')) {
    if (!line.startsWith("TCP:")) continue;
    const QList<QByteArray> words = line.simplified().split(' ');
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
      if (words[i] == "mem") return words[i + 1].toLongLong() * 4096;
  }
  return -1;
}

// The bytes queued to be sent in the sockets on `port`: all of them, and
// those in sockets the service closed while they still had bytes to send
// (FIN-WAIT-1); and the bytes received and not yet read by the service.
struct PortQueues {
  qint64 all = 0;
  qint64 closed = 0;
  int closedSockets = 0;
  int open = 0; // connections the service holds
  qint64 received = 0;
};

PortQueues queuesOn(quint16 port) {
  PortQueues queues;
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly)) return queues;
  const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() < 5 || !words[1].endsWith(local)) continue;
    const qint64 queued = words[4].split(':').value(0).toLongLong(nullptr, 16);
    queues.all += queued;
    queues.received += words[4].split(':').value(1).toLongLong(nullptr, 16);
    if (words[3] == "01") ++queues.open;
    if (words[3] == "04" && queued > 0) { // FIN-WAIT-1
      queues.closed += queued;
      ++queues.closedSockets;
    }
  }
  return queues;
}

// The resident memory of process `pid`, in bytes (VmRSS); -1 when unknown.
qint64 residentMemory(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// A paragraph of about 12 KB, as one device wrote it.
SyncRow longParagraph(int n) {
  const Block block =
      Block::make(QStringLiteral("PARA-%1").arg(n), BlockKind::paragraph, QString(12'000, QLatin1Char('w')));
  const SyncVersion version{QStringLiteral("P:%1").arg(n + 1), SyncClock{{QStringLiteral("P"), n + 1}},
                            SyncProjection::encode(block).value()};
  return {SyncProjection::blockKey(block.id), SyncProjection::encode(SyncRegister{{version}}).value()};
}

constexpr qint64 kMiB = 1024 * 1024;

TEST(ServiceKernelMemory, ConnectionsNeverReadingALargePageLeaveLittleInTheKernelOpenOrClosed) {
  ServiceProgram service;
  ASSERT_NE(service.port(), 0) << service.log().toStdString();
  const std::optional<QString> token = service.signIn(QStringLiteral("writer@example.com"));
  ASSERT_TRUE(token) << service.log().toStdString();
  std::vector<SyncRow> rows;
  for (int i = 0; i < 500; ++i) rows.push_back(longParagraph(i));
  ASSERT_EQ(service
                .ask("POST", QStringLiteral("v1/rows/exchange"),
                     SyncExchangeEnvelope{rows, QStringLiteral("0"), {}}.encoded(), token)
                .status,
            200);
  const QByteArray page = R"({"records":[],"cursor":"0"})";
  const ServiceProgram::Answer whole = service.ask("POST", QStringLiteral("v1/rows/exchange"), page, token);
  ASSERT_EQ(whole.status, 200);
  ASSERT_GT(whole.body.size(), 4 * kMiB) << "a large page";

  // Connections from three sources, each asking for the whole page and never
  // reading it (a small receive buffer, so the answer backs up at once):
  // more than the service's budget for unsent answers, so it closes the
  // ones that waited longest.
  const qint64 before = hostTcpMemory();
  ASSERT_GE(before, 0);
  constexpr int kConnections = 72;
  const QByteArray request = "POST /v1/rows/exchange HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token->toUtf8() +
                             "\r\nContent-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page;
  const char* kSources[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  std::vector<std::unique_ptr<RawClient>> unread;
  for (int i = 0; i < kConnections; ++i) {
    unread.push_back(std::make_unique<RawClient>(kSources[i % 3], service.port(), 4096));
    ASSERT_TRUE(unread.back()->connected());
    ASSERT_EQ(unread.back()->send(request), request.size());
  }
  // Every request answered (none read): each client has the start of its answer, or was reset.
  ASSERT_TRUE(runUntil(
      [&] {
        return std::ranges::all_of(unread, [](auto& client) {
          const std::optional<QByteArray> start = client->peek(12);
          return !start || start->startsWith("HTTP/1.1 200");
        });
      },
      120000));
  // Past the budget of unsent answers, the service closes those that waited longest.
  ASSERT_TRUE(runUntil([&] { return queuesOn(service.port()).open < kConnections; }, 60000));

  // The kernel holds a modest send buffer for each connection still open
  // and nothing for the closed ones, whatever else runs on the host (what
  // it holds goes and comes: the bound must be met once, and then hold).
  const qint64 bound = kConnections * 512 * 1024;
  qint64 grown = 0;
  PortQueues queues;
  const bool within = runUntil(
      [&] {
        grown = hostTcpMemory() - before;
        queues = queuesOn(service.port());
        return grown <= bound && queues.closed == 0;
      },
      20000);
  std::printf("%d connections, %d still open: host TCP memory +%.1f MB, %.1f MB queued on the "
              "service's port, %.1f MB of it in %d closed sockets\n",
              kConnections, queues.open, double(grown) / kMiB, double(queues.all) / kMiB, double(queues.closed) / kMiB,
              queues.closedSockets);
  EXPECT_TRUE(within) << "the kernel holds " << grown / kMiB << " MB more for TCP";
  EXPECT_EQ(queues.closed, 0) << "closed sockets keep their unsent answers";
  EXPECT_LE(queues.all, bound);

  // A prompt client is still served, and the service still lives.
  EXPECT_EQ(service.ask("GET", QStringLiteral("v1/auth/options")).status, 200);
  EXPECT_TRUE(service.running());
}

TEST(ServiceKernelMemory, ConnectionsThatSendAndNeverReadLeaveLittleInTheKernelAndTheirMemoryGoesBack) {
  ServiceProgram service;
  ASSERT_NE(service.port(), 0) << service.log().toStdString();
  ASSERT_EQ(service.ask("GET", QStringLiteral("v1/auth/options")).status, 200);
  const qint64 before = residentMemory(service.pid());
  ASSERT_GT(before, 0);

  // A thousand connections from forty sources (25 each, within a source's
  // share), each sending requests one after another and reading nothing:
  // more than the service reads ahead, so the rest waits in the kernel's
  // receive buffers, or with the client once those are full.
  constexpr int kConnections = 1000;
  const QByteArray one = "GET /v1/auth/options HTTP/1.1\r\nHost: x\r\n\r\n";
  const QByteArray stream = one.repeated(256 * 1024 / one.size());
  std::vector<std::unique_ptr<RawClient>> clients;
  std::vector<qsizetype> sent(kConnections, 0);
  for (int i = 0; i < kConnections; ++i) {
    const QByteArray local = QStringLiteral("127.0.3.%1").arg(1 + i % 40).toLatin1();
    clients.push_back(std::make_unique<RawClient>(local.constData(), service.port(), 4096, 16 * 1024));
    ASSERT_TRUE(clients.back()->connected()) << i;
  }
  // Until each has sent all, or has the kernel take nothing more of it.
  PortQueues most;
  qint64 peak = before;
  ASSERT_TRUE(runUntil(
      [&] {
        bool moved = false;
        for (std::size_t i = 0; i < clients.size(); ++i) {
          if (sent[i] == stream.size()) continue;
          const qsizetype taken = clients[i]->send(stream.mid(sent[i]));
          sent[i] += taken;
          moved = moved || taken > 0;
        }
        const PortQueues queues = queuesOn(service.port());
        if (queues.received > most.received) most = queues;
        peak = std::max(peak, residentMemory(service.pid()));
        return !moved;
      },
      120000));
  const qint64 held = peak - before;
  std::printf("%d connections sending and never reading: %.1f MB waiting in the service's receive buffers at most, "
              "its resident memory %.1f MB more at most\n",
              kConnections, double(most.received) / kMiB, double(held) / kMiB);
  // Each connection's receive buffer: 32 KiB, which the kernel counts as 64.
  EXPECT_LE(most.received, qint64(kConnections) * 64 * 1024)
      << "the kernel grew the receive buffers of connections nobody reads";

  // Gone: what their buffers took goes back to the system.
  clients.clear();
  ASSERT_TRUE(runUntil([&] { return queuesOn(service.port()).open == 0; }, 60000));
  qint64 after = 0;
  const bool givenBack = runUntil(
      [&] {
        after = residentMemory(service.pid());
        return after - before <= held / 4;
      },
      20000);
  std::printf("once they left, its resident memory is %.1f MB more than before them\n", double(after - before) / kMiB);
  EXPECT_TRUE(givenBack) << "the service keeps " << (after - before) / kMiB << " MB of the " << held / kMiB
                         << " MB its connections took";
  EXPECT_EQ(service.ask("GET", QStringLiteral("v1/auth/options")).status, 200);
  EXPECT_TRUE(service.running());
}

} // namespace
} // namespace velmora::service::testing
