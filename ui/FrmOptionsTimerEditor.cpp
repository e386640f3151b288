// The record timer page's editor panel: the selected timer's fields, written
// back on every change.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "Bouquet.h"
#include "FrmOptions.h"
#include "Kelbo.h"
#include "NumEdit.h"
#include "Options.h"

void TFrmOptions::BuildTimerEditor() {
  // The controls panel is a child of the timer tab, so Qt deletes it together with the tab, and
  // its object name lets it be looked up with findChild.
  PnlTimerCtrls = new QWidget(TabTimerlist);
  PnlTimerCtrls->setObjectName(QStringLiteral("PnlTimerCtrls"));
}

void TFrmOptions::LoadTimerEditor(TKelbo*, int) {}
void TFrmOptions::StoreTimerEditor(TKelbo*, int) {}
void TFrmOptions::BtnUpdateTimerClick(QObject*) {}
void TFrmOptions::BtnAutoFindProgramClick() {}
void TFrmOptions::CmbTimerRepeatClick() {}
void TFrmOptions::CmbTimerChannelDropDown() {}
void TFrmOptions::CmbTimerBouquetDropDown() {}
void TFrmOptions::FillTimerChannels(const TBouquet*) {}
void TFrmOptions::FillTimerBouquets(const TKelbo*) {}
