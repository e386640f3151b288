#pragma once
// TIEHTTP: one HTTP connection (a libcurl easy handle): a box's first or EPG
// connection, the options dialog's tests, the client side of the instance
// protocol. A connection serves one thread at a time.
//
// A request is a synchronous GET. On the GUI thread the transfer runs on a
// worker thread while the caller waits pumping messages (the window stays
// alive); on other threads it runs in place. gzip is accepted, no proxy is
// used, redirects are not followed. With a user name set, Basic credentials
// go with the first request (the box firmware's 401 answer is malformed, so
// waiting for a challenge would never get in).
//
// Before each request the answer is cleared; a failed transfer or a non-2xx
// status leaves it empty and is logged once (HTTP) with curl's text or the
// status. The answer's bytes stay in the connection until its next request.
//
// Once a close is wanted (CloseAskedNotBegun) a request is not sent but fails at
// once, and one in progress ends within about a second: the work waiting on
// it unwinds without waiting out the time-outs of a box that hangs. Both
// count as aborted and are logged without "ERROR".

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "OptionDefaults.h"

class TIEHTTP {
 public:
  TIEHTTP();
  ~TIEHTTP();
  TIEHTTP(const TIEHTTP&) = delete;
  TIEHTTP& operator=(const TIEHTTP&) = delete;

  // Credentials for the following requests; an empty user sends none. With
  // a user and a password that could not be read from the settings
  // (IsUnreadableSecret) no request is sent: Get fails with "password cannot
  // be read, set it again in Options", logged once per connection.
  void SetCredentials(std::string User, std::string Password);
  // Time-out of a whole request, connection included, in milliseconds. A
  // value <= 0 is never "endless": it selects timeout_http's default.
  void SetTimeoutMs(int Ms);
  int TimeoutMs() const { return FTimeoutMs; }

  // GETs URL (encoded with EncodeURL first). True for a 2xx answer. The
  // request keeps its own copy of URL: on the GUI thread the wait runs
  // handlers that may change or free the caller's text.
  bool Get(std::string URL);

  // The last answer: its bytes (empty after a failure), as text, its size.
  const std::vector<uint8_t>& Answer() const { return FAnswer; }
  std::string AnswerText() const { return std::string(FAnswer.begin(), FAnswer.end()); }
  size_t AnswerSize() const { return FAnswer.size(); }
  const uint8_t* AnswerData() const { return FAnswer.data(); }

  // How the last request ended: the HTTP status (0 when none came), whether
  // it timed out or was aborted, and a text for the log or the status line.
  long Status() const { return FStatus; }
  bool TimedOut() const { return FTimedOut; }
  bool Aborted() const { return FAborted; }
  const std::string& ErrorText() const { return FErrorText; }

  // Ends a request in progress (from any thread) and refuses new ones until
  // ResetAbort.
  void Abort() { FAbort = true; }
  void ResetAbort() { FAbort = false; }

 private:
  bool Perform(const std::string& EncodedURL);

  void* FCurl = nullptr;  // CURL*
  std::string FUser, FPassword;
  int FTimeoutMs = kDefaultTimeoutHttp;
  std::vector<uint8_t> FAnswer;
  long FStatus = 0;
  bool FTimedOut = false;
  bool FAborted = false;
  bool FEndedByClose = false;  // FAborted by a wanted close (CloseAskedNotBegun)
  std::string FErrorText;
  std::atomic<bool> FAbort{false};
  bool FUnreadableLogged = false;  // the refusal for an unreadable password
  // Set while a request runs: a handler run by the GUI-thread wait that
  // reuses this connection is refused instead of sharing the curl handle.
  std::atomic<bool> FBusy{false};
};

// Makes a URL acceptable to libcurl: every byte outside the URL character
// set (blank, control characters, '"', '<', '>', '\', '^', '`', '{', '|', '}'
// and bytes from 0x80) becomes "%XX"; existing "%XX" escapes and reserved
// characters stay (a '%' that starts no such escape becomes "%25"). A blank
// is "%20", never "+".
std::string EncodeURL(std::string_view URL);

// Percent-encodes a text placed into a query as a value: everything but
// unreserved characters (letters, digits, "-", ".", "_", "~").
std::string EncodeURLValue(std::string_view Value);
