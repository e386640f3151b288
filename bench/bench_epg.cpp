// A channel's guide read through a plug-in: GetEPGChannel on a seven-day
// guide of 300 events, through the real loader, bridge, regular-expression
// pool and HTTP connection, against a plain PCRE2 loop over the same XML with
// one compiled pattern (the least any reader of this format must do).
// Both sides use PCRE2's JIT.
#include <httplib.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "BoxInterface.h"
#include "FktDLL.h"
#include "HttpClient.h"
#include "Kelbo.h"
#include "Options.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string GuideXml(int Events) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<epglist>\n";
  const long start = 1800000000;
  for (int i = 0; i < Events; ++i) {
    long s = start + i * 2016L;  // 300 events over seven days
    xml += "<prog>\n<bouquetnr>0</bouquetnr>\n<channel_id>44100016dca</channel_id>\n";
    xml += "<eventid>" + std::to_string(330000000000L + i) + "</eventid>\n";
    xml += "<eventid_hex>4cd6</eventid_hex>\n";
    xml += "<start_sec>" + std::to_string(s) + "</start_sec>\n<start_t>20:15</start_t>\n";
    xml += "<date>14.12.2026</date>\n<stop_sec>" + std::to_string(s + 2016) + "</stop_sec>\n";
    xml += "<stop_t>20:48</stop_t>\n<duration_min>33</duration_min>\n";
    xml += "<description><![CDATA[Tagesschau " + std::to_string(i) + "]]></description>\n";
    xml += "<info1><![CDATA[Nachrichten &amp; Wetter]]></info1>\n";
    xml += "<info2><![CDATA[" + std::string(400, 'x') + "]]></info2>\n</prog>\n";
  }
  return xml + "</epglist>\n";
}

// The one-pattern loop: compile once, walk every match, copy the fields.
int PlainLoop(const std::string& Xml) {
  static const char* kPattern =
      "<prog>.*?<eventid>(.*?)</eventid>.*?<start_sec>(.*?)</start_sec>.*?<start_t>(.*?)</start_t>"
      ".*?<duration_min>(.*?)</duration_min>.*?<description><!\\[CDATA\\[(.*?)\\]\\]></description>"
      ".*?<info1><!\\[CDATA\\[(.*?)\\]\\]></info1>.*?<info2><!\\[CDATA\\[(.*?)\\]\\]></info2>"
      ".*?</prog>";
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                                   PCRE2_UTF | PCRE2_DOTALL, &error, &offset, nullptr);
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  int events = 0;
  size_t start = 0;
  std::string fields[7];
  uint32_t options = 0;  // the text is checked for valid UTF-8 once, not per match
  while (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(Xml.data()), Xml.size(), start, options,
                     md, nullptr) > 0) {
    options = PCRE2_NO_UTF_CHECK;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    for (int g = 1; g <= 7; ++g) fields[g - 1].assign(Xml, ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
    ++events;
    start = ov[1];
  }
  pcre2_match_data_free(md);
  pcre2_code_free(code);
  return events;
}

}  // namespace

int main() {
  constexpr int kEvents = 300, kRounds = 40;
  const std::string xml = GuideXml(kEvents);
  httplib::Server server;
  server.set_tcp_nodelay(true);
  server.Get(".*", [&](const httplib::Request&, httplib::Response& r) {
    // Not a text type: the server would compress it, and its encoder would
    // dominate both sides of the comparison.
    r.set_content(xml, "application/octet-stream");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread listener([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  TOptions options;
  Options = &options;
  FktDLL = std::make_unique<TFktDLL>();
  auto box = std::make_shared<TKelbo>();
  box->ip = "127.0.0.1";
  box->port = std::to_string(port);
  options.Boxes.Add("", box);
  auto bouquet = std::make_shared<TBouquet>();
  auto channel = std::make_shared<TChannel>();
  channel->ChannelID = "44100016dca";
  bouquet->Channels.Add("c", channel);
  box->Bouquets.Add("b", bouquet);
  auto plugin = TBoxInterface::Create("Lumivo_neutrino.so", std::string(LUMIVO_APPDIR) + "/Lumivo_neutrino.so");
  if (!plugin->Loaded()) {
    std::printf("plug-in not loaded: %s\n", plugin->ErrorText().c_str());
    return 1;
  }

  // Both sides fetch the same bytes over the same connection kind.
  double ours = 0, plain = 0;
  int oursEvents = 0, plainEvents = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      auto lock = box->LockModel();
      channel->Programs.clear();
    }
    auto t0 = Clock::now();
    oursEvents = plugin->GetEPGChannel(0, "44100016dca", 0, 0);
    auto t1 = Clock::now();
    TIEHTTP http;
    http.Get("http://127.0.0.1:" + std::to_string(port) + "/control/epg?xml=true");
    plainEvents = PlainLoop(http.AnswerText());
    auto t2 = Clock::now();
    if (round > 0) {  // the first round warms caches and connections
      ours += std::chrono::duration<double>(t1 - t0).count();
      plain += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  const int rounds = kRounds - 1;
  std::printf("epg: %d events, %zu bytes of guide XML per request, %d rounds\n", kEvents,
              xml.size(), rounds);
  std::printf("epg plug-in:    %d events, %.2f ms per guide, %.0f events/s\n", oursEvents,
              ours / rounds * 1000, oursEvents * rounds / ours);
  std::printf("epg plain loop: %d events, %.2f ms per guide, %.0f events/s\n", plainEvents,
              plain / rounds * 1000, plainEvents * rounds / plain);
  std::printf("ratio epg: %.3f (target <= 3)\n", ours / plain);

  FreeInterfaceCache();
  FktDLL.reset();
  Options = nullptr;
  server.stop();
  listener.join();
  return oursEvents == kEvents && plainEvents == kEvents ? 0 : 1;
}
