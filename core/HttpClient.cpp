#include "HttpClient.h"

#include <curl/curl.h>

#include <charconv>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "Delay.h"
#include "GlobalFlags.h"
#include "Host.h"
#include "Log.h"
#include "ProtectedText.h"
#include "TextHelpers.h"

namespace {

// Box answers are lists, EPG pages and small screenshots; anything this big
// is a broken or hostile peer, and decoding gzip must not fill the memory.
constexpr size_t kMaxAnswerBytes = 64u * 1024u * 1024u;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TTransfer {
  std::vector<uint8_t>* Buffer = nullptr;
  bool TooLarge = false;
  bool OutOfMemory = false;
};

// Called on whichever thread runs the transfer; returning less than given
// makes curl end it with CURLE_WRITE_ERROR.
size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  const size_t bytes = Size * Count;
  if (transfer->Buffer->size() + bytes > kMaxAnswerBytes) {
    transfer->TooLarge = true;
    return 0;
  }
  try {
    transfer->Buffer->insert(transfer->Buffer->end(), Data, Data + bytes);
  } catch (const std::bad_alloc&) {
    transfer->OutOfMemory = true;
    return 0;
  }
  return bytes;
}

// curl calls this often during a transfer and about once a second while it
// waits, which bounds how long an abort (or a close) takes to be noticed.
int CheckAbort(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(User)->load() || CloseAskedNotBegun() ? 1 : 0;
}

constexpr char kClosingText[] = "the program closes";

// The URL as it may appear in the log: without "user:password@".
std::string WithoutCredentials(std::string_view URL) {
  size_t start = URL.find("://");
  start = start == std::string_view::npos ? 0 : start + 3;
  size_t end = URL.find_first_of("/?#", start);
  if (end == std::string_view::npos) end = URL.size();
  const size_t at = URL.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(URL);
  std::string out(URL.substr(0, start));
  out.append(URL.substr(start + at + 1));
  return out;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(std::string& Out, unsigned char Byte) {
  Out += '%';
  Out += kHexDigits[Byte >> 4];
  Out += kHexDigits[Byte & 0x0F];
}

bool IsHexDigit(char C) {
  return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

bool IsUnreserved(unsigned char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
         C == '.' || C == '_' || C == '~';
}

// Bytes curl's URL parser refuses or a server may misread when raw.
bool NeedsEscapeInURL(unsigned char C) {
  if (C <= 0x20 || C >= 0x7F) return true;
  switch (C) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

}  // namespace

TIEHTTP::TIEHTTP() {
  InitCurlOnce();
  FCurl = curl_easy_init();
}

TIEHTTP::~TIEHTTP() {
  if (FCurl) curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

void TIEHTTP::SetCredentials(std::string User, std::string Password) {
  FUser = std::move(User);
  FPassword = std::move(Password);
}

void TIEHTTP::SetTimeoutMs(int Ms) { FTimeoutMs = Ms > 0 ? Ms : kDefaultTimeoutHttp; }

bool TIEHTTP::Get(std::string URL) {
  // The pump of a GUI-thread wait can run a handler that uses this same
  // connection; curl's handle must not run twice at once, and the request in
  // progress keeps its answer.
  if (FBusy.exchange(true)) {
    Log(lcHTTP, "ERROR: connection busy, request refused (" + WithoutCredentials(URL) + ")");
    return false;
  }
  FAnswer.clear();
  FStatus = 0;
  FTimedOut = false;
  FAborted = false;
  FEndedByClose = false;
  FErrorText.clear();
  bool ok = false;
  if (!FUser.empty() && IsUnreadableSecret(FPassword)) {
    // Never the empty password in its place; the settings reader logged
    // which one it is, the connection says once that it stays silent.
    FErrorText = "password cannot be read, set it again in Options";
    if (!std::exchange(FUnreadableLogged, true))
      Log(lcHTTP, "ERROR: " + FErrorText + " (" + WithoutCredentials(URL) + ")");
    FBusy = false;
    return false;
  }
  try {
    ok = Perform(EncodeURL(URL));
  } catch (const std::exception& e) {
    FAnswer.clear();
    FErrorText = e.what();
  }
  if (!ok) {
    // What a close ends is no failure of the peer.
    Log(lcHTTP,
        (FEndedByClose ? "" : "ERROR: ") + FErrorText + " (" + WithoutCredentials(URL) + ")");
  }
  FBusy = false;
  return ok;
}

bool TIEHTTP::Perform(const std::string& EncodedURL) {
  if (FAbort || CloseAskedNotBegun()) {
    FAborted = true;
    FEndedByClose = !FAbort;
    FErrorText = FAbort ? "request aborted" : std::string(kClosingText) + ": request not sent";
    return false;
  }
  auto* curl = static_cast<CURL*>(FCurl);
  if (!curl) {
    FErrorText = "no HTTP handle";
    return false;
  }

  // Reset keeps the handle's open connections and DNS cache; every option is
  // set again so nothing of an earlier request (credentials) lingers.
  curl_easy_reset(curl);
  std::vector<uint8_t> body;
  TTransfer transfer{&body};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const long timeoutMs = FTimeoutMs > 0 ? FTimeoutMs : kDefaultTimeoutHttp;

  curl_easy_setopt(curl, CURLOPT_URL, EncodedURL.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &FAbort);
  // curl keeps copies of the texts set here: a SetCredentials run by the
  // wait below changes nothing of this request.
  if (!FUser.empty()) {
    // Basic only: curl then sends it with the first request instead of
    // waiting for a challenge the box never sends properly.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, FUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, FPassword.c_str());
  }

  CURLcode code = CURLE_OK;
  std::atomic<bool> done{false};
  std::thread worker;
  if (IsGuiThread()) {
    // The window stays alive while the transfer runs on a worker.
    try {
      worker = std::thread([&] {
        code = curl_easy_perform(curl);
        done = true;
      });
    } catch (const std::system_error&) {
      // No thread to be had: block rather than fail the request.
    }
  }
  if (worker.joinable()) {
    try {
      while (!done) DelayEx(2, false, true);
    } catch (...) {
      // The worker uses this frame; it must end before the frame goes.
      worker.join();
      curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
      throw;
    }
    worker.join();
  } else {
    code = curl_easy_perform(curl);
  }
  // The error buffer lives on this stack frame only.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  FStatus = status;

  if (code != CURLE_OK) {
    FTimedOut = code == CURLE_OPERATION_TIMEDOUT;
    FAborted = code == CURLE_ABORTED_BY_CALLBACK;
    FEndedByClose = FAborted && !FAbort && CloseAskedNotBegun();
    if (FEndedByClose)
      FErrorText = std::string(kClosingText) + ": request ended";
    else if (transfer.TooLarge || code == CURLE_FILESIZE_EXCEEDED)
      FErrorText = "answer larger than " + IntText(static_cast<long long>(kMaxAnswerBytes)) + " bytes";
    else if (transfer.OutOfMemory)
      FErrorText = "out of memory";
    else
      FErrorText = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
    return false;
  }
  if (status < 200 || status > 299) {
    FErrorText = "HTTP " + IntText(status);
    return false;
  }
  FAnswer = std::move(body);
  return true;
}

std::string EncodeURL(std::string_view URL) {
  std::string out;
  out.reserve(URL.size());
  for (size_t i = 0; i < URL.size(); ++i) {
    const auto c = static_cast<unsigned char>(URL[i]);
    // A '%' that starts no escape would make the server decode the bytes
    // after it; it becomes an escape of its own.
    if (c == '%' &&
        !(i + 2 < URL.size() && IsHexDigit(URL[i + 1]) && IsHexDigit(URL[i + 2])))
      AppendEscaped(out, c);
    else if (NeedsEscapeInURL(c))
      AppendEscaped(out, c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::string EncodeURLValue(std::string_view Value) {
  std::string out;
  out.reserve(Value.size() * 3);
  for (char ch : Value) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c))
      out += ch;
    else
      AppendEscaped(out, c);
  }
  return out;
}
