/*
 * Calls systemd-logind's Manager on the system bus through sd-bus. CallManager opens a fresh
 * connection, builds one method call, sends it and hands back the reply. AskAllowed reads the
 * string answer of a "Can…" query, while Request only checks that the call succeeded. The
 * unique_ptr and TBusError wrappers release the bus, messages and error on every return.
 */
#include "LogindPower.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "Log.h"

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kObject = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

struct BusRelease {
  void operator()(sd_bus* Bus) const { sd_bus_flush_close_unref(Bus); }
};
struct MessageRelease {
  void operator()(sd_bus_message* Message) const { sd_bus_message_unref(Message); }
};
using TBus = std::unique_ptr<sd_bus, BusRelease>;
using TMessage = std::unique_ptr<sd_bus_message, MessageRelease>;

// Owns an sd_bus_error; copying is deleted so its name and message are freed once, by the
// destructor.
struct TBusError {
  sd_bus_error Error = SD_BUS_ERROR_NULL;
  TBusError() = default;
  TBusError(const TBusError&) = delete;
  TBusError& operator=(const TBusError&) = delete;
  ~TBusError() { sd_bus_error_free(&Error); }
};

void LogFailure(const char* Method, const std::string& What) {
  Log(lcFunc, std::string("ERROR: logind ") + Method + ": " + What);
}

// logind's own words when it answered with an error, else the errno text of
// sd-bus (no bus, time-out, a malformed answer).
std::string ErrorText(int Result, const sd_bus_error& Error) {
  if (sd_bus_error_is_set(&Error)) {
    std::string text = Error.message ? Error.message : "";
    if (Error.name) text += std::string(text.empty() ? "" : " ") + "(" + Error.name + ")";
    return text;
  }
  // sd-bus returns negated errno values, so the sign is flipped for the text: -ETIMEDOUT reads as
  // the time-out message.
  return std::generic_category().message(-Result);
}

// Calls Method of the manager, with the one Boolean argument false when
// WithFlag (the "interactive" flag of the actions). The answer, or null after
// a logged failure.
TMessage CallManager(const char* Method, bool WithFlag) {
  sd_bus* rawBus = nullptr;
  int r = sd_bus_open_system(&rawBus);
  // Wrapped at once, so the connection is flushed and closed on every later return; a null pointer
  // is never released.
  const TBus bus(rawBus);
  if (r < 0) {
    LogFailure(Method, "no system bus: " + std::generic_category().message(-r));
    return nullptr;
  }
  sd_bus_message* rawCall = nullptr;
  r = sd_bus_message_new_method_call(bus.get(), &rawCall, kService, kObject, kInterface, Method);
  const TMessage call(rawCall);
  // Each step runs only while r is still non-negative, so the first failing step's code is the one
  // logged.
  if (r >= 0 && WithFlag) r = sd_bus_message_append(call.get(), "b", 0);
  TBusError error;
  sd_bus_message* rawReply = nullptr;
  if (r >= 0)
    r = sd_bus_call(bus.get(), call.get(), uint64_t{kLogindTimeoutSeconds} * 1000000u,
                    &error.Error, &rawReply);
  // Wrapped before the result is checked, so a reply is released on the failure path too.
  TMessage reply(rawReply);
  if (r < 0) {
    LogFailure(Method, ErrorText(r, error.Error));
    return nullptr;
  }
  return reply;
}

bool AskAllowed(const char* Method) {
  const TMessage reply = CallManager(Method, false);
  if (!reply) return false;
  const char* answer = nullptr;
  const int r = sd_bus_message_read(reply.get(), "s", &answer);
  if (r < 0 || !answer) {
    // A successful read that still yields no string counts as a malformed answer (EBADMSG).
    const int code = r < 0 ? -r : EBADMSG;
    LogFailure(Method, "unreadable answer: " + std::generic_category().message(code));
    return false;
  }
  const std::string word = answer;
  if (word == "yes" || word == "challenge") return true;
  // Not a failure, but the reason a sleep timer did nothing.
  Log(lcFunc, std::string("logind ") + Method + ": \"" + word + "\"");
  return false;
}

bool Request(const char* Method) { return CallManager(Method, true) != nullptr; }

}  // namespace

bool TLogindPower::CanHibernate() { return AskAllowed("CanHibernate"); }
bool TLogindPower::CanSuspend() { return AskAllowed("CanSuspend"); }
bool TLogindPower::Hibernate() { return Request("Hibernate"); }
bool TLogindPower::Suspend() { return Request("Suspend"); }
bool TLogindPower::PowerOff() { return Request("PowerOff"); }
