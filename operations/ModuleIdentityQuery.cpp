/*
 * Asks the module for its two identity numbers and words them for the operator. Each command goes
 * through Ask, which reduces the raw reply to its information text and notes whether the exchange
 * completed. AskModuleIdentity has both texts parsed together, then drops a number whose exchange
 * did not complete.
 */
#include "operations/ModuleIdentityQuery.h"

#include <optional>
#include <vector>

#include "base/CodePage.h"

namespace tavio {
namespace {

std::string_view TrimmedLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  // A character other than a blank exists here, so the second search cannot fail: for " OK " first
  // is 1 and last is 2, giving length 2.
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// The reply left in the exchange buffer by `command`, and whether the
// exchange completed.
struct QueryReply {
  bool completed = false;
  std::wstring text;
};

QueryReply Ask(DeviceExchange& exchange, std::string_view command) {
  const int result = exchange.SendCommand(command, kCommandTimeout, kReplyOk, Clear::Yes);
  // The text is a copy of its own, so the next command may reuse the exchange's buffer. It is
  // filled even when the exchange failed.
  return {result == kLinkDone, InformationTextOf(exchange.Reply(), command)};
}

}  // namespace

std::wstring InformationTextOf(std::string_view reply, std::string_view command) {
  const std::string_view echo = TrimmedLine(command.substr(0, command.find_first_of("\r\n")));
  std::vector<std::string_view> lines;
  while (!reply.empty()) {
    const std::size_t end = reply.find_first_of("\r\n");
    const std::string_view line = TrimmedLine(reply.substr(0, end));
    // CR and LF each end a line, so a CR LF pair yields an empty line between them, dropped here.
    // "AT+CGSN\r\r\n123\r\n\r\nOK\r\n" leaves three lines: the echo, "123" and "OK".
    if (!line.empty()) {
      lines.push_back(line);
    }
    if (end == std::string_view::npos) {
      break;
    }
    reply.remove_prefix(end + 1);
  }
  // A module with echo off sends no such line, so the first one goes only when it equals the
  // command.
  if (!lines.empty() && lines.front() == echo) {
    lines.erase(lines.begin());
  }
  if (!lines.empty() && lines.back() == kReplyOk) {
    lines.pop_back();
  }
  std::string text;
  for (const std::string_view line : lines) {
    text.append(text.empty() ? "" : "\n").append(line);
  }
  return AnsiToWide(text);
}

std::wstring ModuleIdentityLine(const ModuleIdentity& identity) {
  const std::wstring imsi =
      identity.imsi ? L"IMSI: " + AnsiToWide(*identity.imsi) : std::wstring(L"IMSI: non letto");
  // Without an IMEI, a known IMSI follows in brackets; with neither, the text is just "IMEI non
  // letto".
  if (!identity.imei) {
    return identity.imsi ? L"IMEI non letto (" + imsi + L")" : std::wstring(L"IMEI non letto");
  }
  return L"IMEI: " + AnsiToWide(*identity.imei) + L" " + imsi;
}

ModuleIdentity AskModuleIdentity(DeviceExchange& exchange) {
  const std::optional<ExchangeFailure> failureBefore = exchange.FirstFailure();
  const QueryReply imei = Ask(exchange, kImeiQuery);
  const QueryReply imsi = Ask(exchange, kImsiQuery);
  // Restored after both queries, so a failure in either is undone at once.
  exchange.RestoreFailure(failureBefore);
  ModuleIdentity identity = ModuleIdentityOf(imei.text, imsi.text);
  // A reply without its "OK" may have been cut anywhere, its digits too.
  if (!imei.completed) {
    identity.imei.reset();
  }
  if (!imsi.completed) {
    identity.imsi.reset();
  }
  return identity;
}

}  // namespace tavio
