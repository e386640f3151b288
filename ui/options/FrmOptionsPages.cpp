// The options dialog's pages but "VLC": their controls and layout.

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "FrmOptions.h"
#include "FrmOptionsWidgets.h"
#include "OptionsSections.h"

namespace {

// The captions of the flag list, in item order.
const char* const kFlagCaptions[] = {
    "Remember Window State",
    "Auto SPTS Off",
    "Start With Fullscreen",
    "Lock Remote Control",
    "Hide Taskbar Entry",
    "Hide Cursor On Fullscreen",
    "Display Message On Start/Close",
    "Telnet Auto-Login",
    "Prevent Start If Recording",
    "Disable Logging",
    "Disable EPG Thread",
    "Use RECM For SubChannels",
    "Choose Box On Start",
    "Video Only Without Border",
    "Drag & Drop On Video Surface",
    "Radio Auto-Restart (3x)",
    "Save Data On Close",
    "Show \"Always On Top\"-System-Button",
};
// The 18 captions make two columns of nine. TFlagColumns divides the viewport height by this count
// to get each row's height.
constexpr int kFlagRows = 9;  // two columns of nine

// A list widget whose items run down the first column, then the second.
QListWidget* NewFlagList(QWidget* Parent) {
  // With top-to-bottom flow and wrapping, the items fill one column and then start the next. With
  // the grid size that TFlagColumns sets, items 0 to 8 land on the left and 9 to 17 on the right.
  auto* list = new QListWidget(Parent);
  list->setObjectName(QStringLiteral("LstFlags"));
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  // Uniform sizes let the view size every item like the first one. This matches the fixed grid
  // cells.
  list->setUniformItemSizes(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // A wrapping top-to-bottom list would grow sideways, so the horizontal scroll bar is off and the
  // columns stay within the list's width.
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A caption too long for its column takes a second line in its row.
  list->setWordWrap(true);
  // Without elision, a long caption wraps onto its second line whole instead of ending in "...".
  list->setTextElideMode(Qt::ElideNone);
  for (const char* caption : kFlagCaptions) {
    auto* item = new QListWidgetItem(QString::fromUtf8(caption), list);
    // Each flag is a checkable, selectable item that starts unchecked.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  return list;
}

// Keeps the flag list at two columns of nine rows whatever its size.
class TFlagColumns : public QObject {
 public:
  // The list is the filter's parent, so the filter is deleted with the list. The filter watches
  // the viewport because the viewport's size is the area the items are laid out in.
  explicit TFlagColumns(QListWidget* List) : QObject(List), FList(List) {
    List->viewport()->installEventFilter(this);
  }
  // The filter recomputes the grid on every resize of the viewport, so the layout follows the
  // dialog's size.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Resize) {
      const QSize area = FList->viewport()->size();
      // A row is never lower than the first row's size hint. For example, a 400x180 viewport gives
      // 180/9 = 20, so with a hint of 16 the grid is 200x20. With a hint of 24, rows stay 24 high
      // and nine of them no longer fit the height.
      const int rowHeight = std::max(FList->sizeHintForRow(0), area.height() / kFlagRows);
      FList->setGridSize(QSize(area.width() / 2, rowHeight));
    }
    // Returning false lets the resize continue to the viewport's own handling.
    return false;
  }

 private:
  QListWidget* FList;
};

// A row of a label, a field and a unit label ("Break Menu After" [30]
// "Item(s)").
void AddUnitRow(QGridLayout* Grid, int Row, const char* Caption, QWidget* Field, const char* Unit) {
  // The caption, the field and the unit take columns 0, 1 and 2 of the given grid row.
  Grid->addWidget(new QLabel(QString::fromUtf8(Caption)), Row, 0);
  Grid->addWidget(Field, Row, 1);
  Grid->addWidget(new QLabel(QString::fromUtf8(Unit)), Row, 2);
}

}  // namespace

// BuildLumivoPage builds a tab widget with a "Settings" page and a "Flags" page inside TabLumivo.
void TFrmOptions::BuildLumivoPage() {
  PgcLumivo = new QTabWidget(TabLumivo);
  PgcLumivo->setObjectName(QStringLiteral("PgcLumivo"));
  TabSheet8 = NewPage(PgcLumivo, "TabSheet8", "Settings");
  TabSheet10 = NewPage(PgcLumivo, "TabSheet10", "Flags");
  auto* outer = new QVBoxLayout(TabLumivo);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->addWidget(PgcLumivo);

  QGroupBox* network = NewGroup(TabSheet8, "GrpNetwork", "Network");
  QFormLayout* left = NewForm(network);
  CmbLocalIP = NewCombo(network, "CmbLocalIP");
  // The combo is editable, so an address that is not in its list can still be typed.
  CmbLocalIP->setEditable(true);
  EdtBroadcastPort = NewNumEdit(network, "EdtBroadcastPort");
  // The broadcast port starts at the default named "broadcastport_udp", or empty when there is no
  // such default.
  EdtBroadcastPort->setText(QString::fromUtf8(OptionDefault("broadcastport_udp").value_or("")));
  EdtOwnStreamPort = NewNumEdit(network, "EdtOwnStreamPort");
  EdtInternalPort = NewNumEdit(network, "EdtInternalPort");
  EdtWebserverPort = NewNumEdit(network, "EdtWebserverPort");
  EdtWebserverUser = NewEdit(network, "EdtWebserverUser");
  EdtWebserverPass = NewEdit(network, "EdtWebserverPass", true);
  AddRow(left, "IP (PC)", CmbLocalIP);
  AddRow(left, "Broadcast Port", EdtBroadcastPort);
  AddRow(left, "Stream Port", EdtOwnStreamPort);
  AddRow(left, "Internal Port", EdtInternalPort);
  AddRow(left, "Webserver Port", EdtWebserverPort);
  AddRow(left, "Webserver User", EdtWebserverUser);
  AddRow(left, "Webserver Pass", EdtWebserverPass);

  QGroupBox* program = NewGroup(TabSheet8, "GrpProgram", "Program");
  QFormLayout* right = NewForm(program);
  CmbPriority = NewCombo(program, "CmbPriority", PriorityNames);
  CmbSleepFunction = NewCombo(program, "CmbSleepFunction", SleepModeNames);
  EdtOsdTime = NewNumEdit(program, "EdtOsdTime", true);
  EdtDefaultRecordTime = NewNumEdit(program, "EdtDefaultRecordTime", true);
  CmbStreamCompPreset = NewCombo(program, "CmbStreamCompPreset");
  CmbStreamRecPreset = NewCombo(program, "CmbStreamRecPreset");
  AddRow(right, "Priority", CmbPriority);
  AddRow(right, "Sleep Function", CmbSleepFunction);
  AddRow(right, "OSD Time (ms)", EdtOsdTime);
  AddRow(right, "Record Time (min)", EdtDefaultRecordTime);
  AddRow(right, "Stream Comp.", CmbStreamCompPreset);
  AddRow(right, "Stream Record", CmbStreamRecPreset);

  auto* settings = new QHBoxLayout(TabSheet8);
  settings->setContentsMargins(4, 4, 4, 4);
  // The two groups share the width 4 to 5. They are aligned to the top, so neither stretches to
  // the page's height.
  settings->addWidget(network, 4, Qt::AlignTop);
  settings->addWidget(program, 5, Qt::AlignTop);

  LstFlags = NewFlagList(TabSheet10);
  // The column keeper is owned by LstFlags through its QObject parent, so no pointer to it is
  // kept.
  new TFlagColumns(LstFlags);
  auto* flags = new QVBoxLayout(TabSheet10);
  flags->setContentsMargins(4, 4, 4, 4);
  flags->addWidget(LstFlags);
}

// The box page needs its selector, its two tab pages and its test row to exist before
// BuildKelboEditor runs. That method lays controls into TabSheet2 and TabSheet9 and connects
// CmbKelbo, BtnAddKelbo and BtnDeleteKelbo.
void TFrmOptions::BuildBoxesPage() {
  CmbKelbo = NewCombo(TabBoxes, "CmbKelbo");
  LblKelboTyp = new QLabel(QStringLiteral("Typ: -"), TabBoxes);
  LblKelboTyp->setObjectName(QStringLiteral("LblKelboTyp"));
  // Plain text format shows a box type name literally, even when it contains markup characters.
  LblKelboTyp->setTextFormat(Qt::PlainText);
  auto* top = new QHBoxLayout;
  top->addWidget(CmbKelbo, 1);
  top->addWidget(LblKelboTyp, 1);

  // The box editor fills these two pages.
  PgcKelbo = new QTabWidget(TabBoxes);
  PgcKelbo->setObjectName(QStringLiteral("PgcKelbo"));
  TabSheet2 = NewPage(PgcKelbo, "TabSheet2", "General");
  TabSheet9 = NewPage(PgcKelbo, "TabSheet9", "Online");
  // This combo is created on TabSheet2, hidden and disabled, and placed in no layout here.
  CmbKelboInterface = NewCombo(TabSheet2, "CmbKelboInterface");
  CmbKelboInterface->setVisible(false);
  CmbKelboInterface->setEnabled(false);

  const TTestRow row =
      NewTestRow(TabBoxes, "BtnCheck", "LblCheckStatus", "BtnDeleteKelbo", "BtnAddKelbo");
  BtnCheck = row.Test;
  LblCheckStatus = row.Status;
  BtnDeleteKelbo = row.Delete;
  BtnAddKelbo = row.Add;
  QHBoxLayout* bottom = row.Layout;

  auto* page = new QVBoxLayout(TabBoxes);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(top);
  page->addWidget(PgcKelbo, 1);
  page->addLayout(bottom);
  BuildKelboEditor();
}

// As with the box page, the server page creates the selector, the editor's controls and the test
// row first and calls BuildServerEditor last.
void TFrmOptions::BuildServersPage() {
  CmbServers = NewCombo(TabServers, "CmbServers");

  // The server editor binds these.
  PnlServerEditor = NewGroup(TabServers, "PnlServerEditor", "Server");
  QFormLayout* form = NewForm(PnlServerEditor);
  EdtServerName = NewEdit(PnlServerEditor, "EdtServerName");
  EdtServerIp = NewEdit(PnlServerEditor, "EdtServerIp");
  EdtServerPort = NewNumEdit(PnlServerEditor, "EdtServerPort");
  EdtServerUser = NewEdit(PnlServerEditor, "EdtServerUser");
  EdtServerPassword = NewEdit(PnlServerEditor, "EdtServerPassword", true);
  CmbServerCompPreset = NewCombo(PnlServerEditor, "CmbServerCompPreset");
  AddRow(form, "Name", EdtServerName);
  AddRow(form, "IP", EdtServerIp);
  AddRow(form, "Port", EdtServerPort);
  AddRow(form, "User", EdtServerUser);
  AddRow(form, "Password", EdtServerPassword);
  AddRow(form, "Compression", CmbServerCompPreset);

  const TTestRow row = NewTestRow(TabServers, "BtnCheckServer", "LblCheckServerStatus",
                                 "BtnDelServer", "BtnAddServer");
  BtnCheckServer = row.Test;
  LblCheckServerStatus = row.Status;
  BtnDelServer = row.Delete;
  BtnAddServer = row.Add;
  QHBoxLayout* bottom = row.Layout;

  auto* page = new QVBoxLayout(TabServers);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(CmbServers);
  page->addWidget(PnlServerEditor);
  page->addStretch();
  page->addLayout(bottom);
  BuildServerEditor();
}

// BuildTimerGrid and BuildTimerEditor create Timerlist and PnlTimerCtrls, so both must run before
// the layout below adds them.
void TFrmOptions::BuildTimerPage() {
  // The grid of the timers above, the editor of the selected one below.
  BuildTimerGrid();
  BuildTimerEditor();
  auto* page = new QVBoxLayout(TabTimerlist);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(Timerlist, 1);
  page->addWidget(PnlTimerCtrls);
}

void TFrmOptions::BuildHotkeyPage() {
  auto* note = new QLabel(
      QStringLiteral("The keys act while a Lumivo window has the focus."),
      TabHotkeys);
  note->setObjectName(QStringLiteral("LblHotkeyNote"));
  note->setWordWrap(true);
  // The hotkey manager puts one row per action into the scroll box.
  ScrollHotkeys = new QScrollArea(TabHotkeys);
  ScrollHotkeys->setObjectName(QStringLiteral("ScrollHotkeys"));
  ScrollHotkeys->setWidgetResizable(true);
  auto* rows = new QWidget;
  rows->setObjectName(QStringLiteral("ScrollHotkeysRows"));
  ScrollHotkeys->setWidget(rows);
  auto* page = new QVBoxLayout(TabHotkeys);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(note);
  page->addWidget(ScrollHotkeys, 1);
}

// BuildAdvancedPage puts the delays in the left column and the time-outs, menu and EPG data and
// logging groups in the right column.
void TFrmOptions::BuildAdvancedPage() {
  QGroupBox* delays = NewGroup(TabAdvanced, "GrpDelays", "Delays (ms)");
  QFormLayout* delayForm = NewForm(delays);
  // Each entry pairs the address of a member pointer with the edit's object name and its caption.
  // The loop below creates the edits and stores them into those members in table order.
  const struct {
    TNumEdit** Edit;
    const char* Name;
    const char* Caption;
  } kDelays[] = {
      {&EdtDelayAfterZapTo, "EdtDelayAfterZapTo", "After ZapTo"},
      {&EdtDelayBetweenEPGData, "EdtDelayBetweenEPGData", "Between EPG Data"},
      {&EdtDelayAfterVLCPlayStop, "EdtDelayAfterVLCPlayStop", "After VLC Play Stop"},
      {&EdtDelayAfterVlcPlayStart, "EdtDelayAfterVlcPlayStart", "After VLC Play Start"},
      {&EdtDelayAfterVLCBaseStart, "EdtDelayAfterVLCBaseStart", "After VLC Base Start"},
      {&EdtDelayAfterUdpBaseStart, "EdtDelayAfterUdpBaseStart", "After UDP Base Start"},
      {&EdtDelayBeforeStreamInfo, "EdtDelayBeforeStreamInfo", "Before Stream Info"},
      {&EdtCacheHttpStream, "EdtCacheHttpStream", "Cache HTTP Stream"},
  };
  for (const auto& row : kDelays) {
    *row.Edit = NewNumEdit(delays, row.Name);
    AddRow(delayForm, row.Caption, *row.Edit);
  }

  QGroupBox* timeouts = NewGroup(TabAdvanced, "GrpTimeouts", "Time-outs (ms)");
  QFormLayout* timeoutForm = NewForm(timeouts);
  EdtTimeoutHttp = NewNumEdit(timeouts, "EdtTimeoutHttp");
  EdtTimeoutTelnet = NewNumEdit(timeouts, "EdtTimeoutTelnet");
  AddRow(timeoutForm, "HTTP", EdtTimeoutHttp);
  AddRow(timeoutForm, "Telnet", EdtTimeoutTelnet);

  QGroupBox* data = NewGroup(TabAdvanced, "GrpMenuEPG", "Menu and EPG Data");
  auto* grid = new QGridLayout(data);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(3);
  EdtMenuBreak = NewNumEdit(data, "EdtMenuBreak");
  EdtEPGDeleteDays = NewNumEdit(data, "EdtEPGDeleteDays");
  EdtEPGRefreshHours = NewNumEdit(data, "EdtEPGRefreshHours");
  // These three edits hold short numbers, so they are kept narrow next to their unit labels.
  for (TNumEdit* edit : {EdtMenuBreak, EdtEPGDeleteDays, EdtEPGRefreshHours})
    edit->setMaximumWidth(48);
  AddUnitRow(grid, 0, "Break Menu After", EdtMenuBreak, "Item(s)");
  AddUnitRow(grid, 1, "Delete Data Older Then", EdtEPGDeleteDays, "Day(s)");
  AddUnitRow(grid, 2, "Force Refresh Data Every", EdtEPGRefreshHours, "Hour(s)");

  QGroupBox* logging = NewGroup(TabAdvanced, "GrpLogging", "Logging");
  auto* logGrid = new QGridLayout(logging);
  logGrid->setContentsMargins(6, 4, 6, 4);
  logGrid->setVerticalSpacing(2);
  ChkLogTimer = NewCheck(logging, "ChkLogTimer", "Log TIMER");
  ChkLogEPGThread = NewCheck(logging, "ChkLogEPGThread", "Log EPG");
  ChkLogUDP = NewCheck(logging, "ChkLogUDP", "Log UDP");
  ChkLogVLCThread = NewCheck(logging, "ChkLogVLCThread", "Log VLC");
  ChkLogHttpAnswers = NewCheck(logging, "ChkLogHttpAnswers", "Log HTTP");
  ChkLogMessages = NewCheck(logging, "ChkLogMessages", "Log MSGS");
  QCheckBox* const checks[] = {ChkLogTimer,     ChkLogEPGThread,   ChkLogUDP,
                               ChkLogVLCThread, ChkLogHttpAnswers, ChkLogMessages};
  // The six checks fill three rows of two. For example, i = 3 gives row 1, column 1.
  for (int i = 0; i < 6; ++i) logGrid->addWidget(checks[i], i / 2, i % 2);

  // The Reset button sits right-aligned under the delays group, at the bottom of the left column.
  BtnAdvancedReset = NewButton(TabAdvanced, "BtnAdvancedReset", "Reset");

  auto* right = new QVBoxLayout;
  right->addWidget(timeouts);
  right->addWidget(data);
  right->addWidget(logging);
  right->addStretch();
  auto* left = new QVBoxLayout;
  left->addWidget(delays);
  left->addStretch();
  auto* resetRow = new QHBoxLayout;
  resetRow->addStretch();
  resetRow->addWidget(BtnAdvancedReset);
  left->addLayout(resetRow);
  // The left and right columns get equal stretch, so each takes half the page's width.
  auto* page = new QHBoxLayout(TabAdvanced);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(left, 1);
  page->addLayout(right, 1);
}
