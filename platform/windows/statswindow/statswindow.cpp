/*
 * Builds and shows the statistics dialog: a summary, then tabs that pair charts with a table of
 * figures. Both entry points construct StatisticsDialog, whose constructor does all the work in
 * order: it reads the decks, computes the figures into s_, and makes the widgets from them.
 * ShowStatistics then runs the dialog as a modal, while DrawStatisticsOnce only renders it to an
 * image. The charts copy their values out of s_, but the calendar keeps a reference into it. The
 * figures are computed once, so they stay as they were when the dialog was made.
 */
#include "platform/windows/statswindow/statswindow.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPieSeries>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <filesystem>

#include "platform/windows/qtbridge.h"
#include "platform/windows/statswindow/fitoffer.h"
#include "review/schedule.h"
#include "stats/statistics.h"
#include "util/uitext.h"

namespace win {

namespace {

// The axes' labels, in Qt Charts' printf notation: shown, never stored, and whole numbers,
// which read the same in every locale.
constexpr char kWholeNumberLabels[] = "%.0f";  // counts and days: no locale matters
// The doubled sign is printf's escape for a literal one: 80 is drawn as "80%".
constexpr char kPercentLabels[] = "%.0f%%";    // whole percents: no locale matters

using recallix::stats::DayFigures;
using recallix::stats::Histogram;
using recallix::stats::PeriodRetention;
using recallix::stats::Retention;
using recallix::stats::Statistics;

QString Tr(const char* text) { return Translated(text); }

// The order is that of the byKind arrays: entry k names byKind[k], in the stacked sets and in the
// table columns alike, so neither can be reordered alone.
const char* const kKindNames[] = {N_("Learning"), N_("Young"), N_("Mature"), N_("Relearning")};

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool DarkPalette(const QWidget* widget) {
  return widget->palette().color(QPalette::Window).lightness() < 128;
}

QString Count(long long n) { return QLocale().toString(n); }
QString Decimal(double value, int decimals) { return QLocale().toString(value, 'f', decimals); }
// Rate() is a fraction, hence the factor: 0.9 becomes 90.0 and a percent sign. With no reviews
// there is no rate, and a dash keeps that apart from a true 0%.
QString Percent(const Retention& r) {
  return r.total == 0 ? QStringLiteral("-") : Decimal(100 * r.Rate(), 1) + QLocale().percent();
}
QString Minutes(std::int64_t ms) { return Decimal(static_cast<double>(ms) / 60000.0, 1); }

// Dates as ISO 8601 writes them, in every language: "2026-03-02", as recallix-stats has them.
QString DateText(const std::string& date) { return QString::fromStdString(date); }
// A table of the figures a chart draws, for a screen reader and for reading exact numbers.
QTableWidget* Table(int id, const QString& title, const QStringList& header,
                    const std::vector<QStringList>& rows) {
  // The table is made without a parent; the splitter it is put into later takes ownership of it.
  auto* table = new QTableWidget(static_cast<int>(rows.size()), header.size());
  table->setHorizontalHeaderLabels(header);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setAccessibleName(title);
  table->setAccessibleDescription(Tr(N_("The Figures Of The Chart Above")));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // The two bounds let a row differ in length from the header: a short row leaves its last cells
    // without an item, and extra values are dropped.
    for (int c = 0; c < header.size() && c < rows[r].size(); ++c) {
      auto* item = new QTableWidgetItem(rows[r][c]);
      if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(r, c, item);
    }
  }
  // Sizing comes after the filling, since the widths are taken from the cells' contents.
  table->resizeColumnsToContents();
  Window::Of(table)->id = id;
  return table;
}

QChart* NewChart(const QString& title, bool dark) {
  auto* chart = new QChart;
  // The theme goes first because applying one overwrites looks that were set before it.
  chart->setTheme(dark ? QChart::ChartThemeDark : QChart::ChartThemeLight);
  chart->setTitle(title);
  // Without animation a chart is complete at its first paint, which DrawStatisticsOnce needs as it
  // grabs the dialog straight after showing it.
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(4, 4, 4, 4));
  return chart;
}

// The view takes ownership of the chart. The accessible name is copied from the chart's title, so
// the title must be set before the chart comes here.
QChartView* View(QChart* chart) {
  auto* view = new QChartView(chart);
  view->setRenderHint(QPainter::Antialiasing);
  view->setAccessibleName(chart->title());
  view->setAccessibleDescription(Tr(N_("A Chart - The Table Below Holds Its Figures")));
  view->setMinimumHeight(240);
  return view;
}

// Where the bars stand: a scale of days or weeks from today, as a bar's own label has no room.
struct Scale {
  QString title;
  qreal last = 0;    ///< The number of the last bar; the first is 0.
  bool ago = false;  ///< Counted back from the last bar, which is today: drawn right to left.
  // Number of labels wanted, both ends included; BarChart divides by ticks - 1, so it must be at
  // least 2.
  int ticks = 7;
};

// Bars, one set each (stacked when more than one), over a scale or over labels of their own,
// and a value axis from 0.
QChart* BarChart(const QString& title, bool dark, const QStringList& categories,
                 const std::vector<std::pair<QString, QList<qreal>>>& sets, bool legend,
                 const Scale* scale = nullptr) {
  QChart* chart = NewChart(title, dark);
  QAbstractBarSeries* series =
      sets.size() > 1 ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries) : new QBarSeries;
  qreal top = 0;
  // Stacked bars reach the sum of their sets, so the value axis is scaled by the total of each
  // category: sets holding 3 and 4 in one category need a height of 7. With a single set the total
  // is the value itself.
  std::vector<qreal> totals(static_cast<std::size_t>(categories.size()), 0);
  for (const auto& [name, values] : sets) {
    auto* set = new QBarSet(name);
    set->append(values);
    series->append(set);
    for (int i = 0; i < values.size() && i < categories.size(); ++i) {
      totals[static_cast<std::size_t>(i)] += values[i];
    }
  }
  for (qreal t : totals) top = std::max(top, t);
  series->setBarWidth(0.9);
  chart->addSeries(series);
  // This axis places the bars, bar i centred on i, and so is attached to the series even when a
  // scale replaces its labels and hides it.
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  if (scale != nullptr) {
    x->setVisible(false);
    auto* days = new QValueAxis;
    // The second axis is not attached to the series and only draws labels. Half a unit at either
    // end makes it match the categories: 30 bars span -0.5 to 29.5, so each number falls under the
    // middle of its bar. Reversed, the leftmost bar reads 29 and the rightmost, today, reads 0.
    days->setRange(-0.5, scale->last + 0.5);
    days->setReverse(scale->ago);
    days->setTickType(QValueAxis::TicksDynamic);
    days->setTickAnchor(0);
    // Ticks start from the anchor at 0 and need not fall on whole numbers. For 51 and 5 ticks the
    // step is 12.75, and the label format rounds the second tick to 13 while the last one lands on
    // 51.
    days->setTickInterval(scale->last / (scale->ticks - 1));
    days->setLabelFormat(kWholeNumberLabels);
    days->setTitleText(scale->title);
    days->setGridLineVisible(false);
    chart->addAxis(days, Qt::AlignBottom);
  }
  auto* y = new QValueAxis;
  // When all values are 0 the range would be empty, so it becomes 0 to 1.
  y->setRange(0, top > 0 ? top : 1);
  y->setTickCount(5);
  // This rounds the range and tick count set above to even steps, so it has to follow both.
  y->applyNiceNumbers();
  y->setLabelFormat(kWholeNumberLabels);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(y);
  chart->legend()->setVisible(legend);
  return chart;
}

// The year as a grid of weeks, each day shaded by its reviews: a calendar no chart type of Qt
// Charts draws.
class CalendarView : public QWidget {
 public:
  explicit CalendarView(const std::vector<DayFigures>& year) : year_(year) {
    for (const DayFigures& d : year_) most_ = std::max(most_, d.Count());
    // These are 53 week columns and 7 day rows at 12 pixels a cell, plus room for the margins and
    // the title; at this size paintEvent arrives at a cell of 12 again.
    setMinimumSize(53 * 12 + 40, 7 * 12 + 40);
    setAccessibleName(Tr(N_("Reviews In The Last Year")));
    setAccessibleDescription(Tr(N_("A Chart - The Table Below Holds Its Figures")));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tighter direction decides, which keeps the cells square; below 6 pixels they stop
    // shrinking.
    const int cell = std::max(6, std::min((width() - 40) / 53, (height() - 30) / 7));
    const QColor filled = palette().color(QPalette::Highlight);
    // A day without reviews stands a little apart from the background, light or dark.
    const QColor window = palette().color(QPalette::Window);
    const QColor empty = window.lightness() < 128 ? window.lighter(160) : window.darker(115);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, width(), 20), Qt::AlignCenter, accessibleName());
    // Columns by week, the first column ending on the first day's weekday.
    const QDate first = QDate::fromString(QString::fromStdString(year_.front().date), Qt::ISODate);
    // Row 0 is Monday, and the offset skips the days of the first week before the data begins. If
    // the first day is a Wednesday the offset is 2: day 0 lands in column 0, row 2, and day 5,
    // slot 7, opens column 1. The year must not be empty, as its front is read above.
    const int offset = first.isValid() ? first.dayOfWeek() - 1 : 0;
    for (std::size_t i = 0; i < year_.size(); ++i) {
      const int slot = static_cast<int>(i) + offset;
      // The division comes before the multiplication on purpose: slot / 7 is the whole column
      // number, so slot 9 gives column 1, row 2. Two pixels of each cell are left as the gap.
      const QRect box(20 + slot / 7 * cell, 24 + slot % 7 * cell, cell - 2, cell - 2);
      const int n = year_[i].Count();
      QColor c = n == 0 ? empty : filled;
      // The shade starts at a quarter so that a single review still shows as more than an empty
      // day. With a busiest day of 10, a day of 5 gets 0.25 + 0.375 = 0.625, and the busiest day
      // is opaque.
      if (n > 0) c.setAlphaF(0.25 + 0.75 * n / std::max(1, most_));
      p.fillRect(box, c);
    }
  }

 private:
  // A reference, not a copy: the vector must outlive the painting of this view and keep its
  // values, since most_ is worked out only once. A temporary must not be passed in.
  const std::vector<DayFigures>& year_;
  int most_ = 0;
};

class StatisticsDialog : public QDialog {
 public:
  StatisticsDialog(QWidget* owner, const std::vector<std::string>& paths,
                   recallix::review::UnixTime now)
      : QDialog(owner) {
    // Reading and computing come first because the summary and the pages below are built from s_.
    for (const std::string& path : paths) decks_.push_back(recallix::stats::ReadDeckHistory(path));
    s_ = recallix::stats::Compute(decks_, now);
    const QString name =
        paths.size() == 1
            ? QString::fromStdString(std::filesystem::path(paths[0]).filename().string())
            : Tr(N_("%1 Decks")).arg(paths.size());
    setWindowTitle(Tr(N_("Statistics - %1")).arg(name));
    setSizeGripEnabled(true);
    resize(960, 680);
    // Taken once for all charts: a palette changed while the dialog is open does not recolour
    // them, whereas the calendar asks for its colours at each paint.
    const bool dark = DarkPalette(this);

    auto* layout = new QVBoxLayout(this);
    auto* summary = new QLabel(SummaryText());
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText);
    Window::Of(summary)->id = kStatisticsSummaryId;
    layout->addWidget(summary);
    auto* pages = new QTabWidget;
    Window::Of(pages)->id = kStatisticsPagesId;
    layout->addWidget(pages, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The action role keeps the dialog open on a click; Close has the reject role, which ends it.
    QPushButton* fit =
        buttons->addButton(Tr(N_("&Fit Parameters...")), QDialogButtonBox::ActionRole);
    Window::Of(fit)->id = kStatisticsFitId;
    // The paths are captured by value because the parameter is a reference that may be gone by the
    // time of the click. The fit reads the decks itself, and the pages are not rebuilt afterwards.
    connect(fit, &QPushButton::clicked, this,
            [this, paths] { OfferFittedParameters(Window::Of(this), paths); });
    layout->addWidget(buttons);

    // Ids are handed out in the order the pages are made: Reviews gets the first, Due the next,
    // and so on to Time. A page inserted in between shifts the ids of those after it.
    int table = kStatisticsFirstTableId;
    // Adding a widget to a splitter, and the splitter to the tabs, hands over ownership, so
    // nothing made here needs deleting. The tab's text is translated here and must come in
    // untranslated.
    const auto page = [&](const char* tab, std::vector<QWidget*> charts, QTableWidget* figures) {
      // The charts on the left, one above the other; their table beside them.
      auto* split = new QSplitter(Qt::Horizontal);
      auto* left = new QSplitter(Qt::Vertical);
      for (QWidget* c : charts) {
        left->addWidget(c);
        left->setStretchFactor(left->count() - 1, 1);
      }
      split->addWidget(left);
      split->addWidget(figures);
      split->setStretchFactor(0, 3);
      split->setStretchFactor(1, 2);
      pages->addTab(split, Tr(tab));
    };
    const QString learning = Tr(kKindNames[0]), young = Tr(kKindNames[1]),
                  mature = Tr(kKindNames[2]), relearning = Tr(kKindNames[3]);

    // Reviews per day, the last 30 days, and per week over the year; the table every day.
    {
      // The year is stored oldest day first and must hold at least 30 days, as the unsigned
      // subtraction would wrap otherwise.
      const std::size_t from = s_.year.size() - 30;
      QStringList days;
      std::array<QList<qreal>, 4> byKind;
      for (std::size_t i = from; i < s_.year.size(); ++i) {
        days << DateText(s_.year[i].date);
        for (std::size_t k = 0; k < 4; ++k) byKind[k] << s_.year[i].byKind[k];
      }
      QStringList weeks;
      std::array<QList<qreal>, 4> weekly;
      for (std::size_t w = 0; w * 7 < s_.year.size(); ++w) {
        // Weeks are counted back from the last day, so the final bar is always a full seven days
        // ending today. With 365 days, week 51 starts at index 358 and ends at 364, and week 0
        // starts at 1, leaving day 0 out. The min keeps 51 - w from wrapping when w reaches 52,
        // just before the break. The year must hold at least 364 days.
        const std::size_t start = s_.year.size() - 1 - (51 - std::min<std::size_t>(w, 51)) * 7 - 6;
        if (w >= 52) break;
        weeks << DateText(s_.year[start].date);
        for (std::size_t k = 0; k < 4; ++k) {
          int n = 0;
          for (std::size_t d = start; d < start + 7; ++d) n += s_.year[d].byKind[k];
          weekly[k] << n;
        }
      }
      const auto sets = [&](const std::array<QList<qreal>, 4>& v) {
        return std::vector<std::pair<QString, QList<qreal>>>{
            {learning, v[0]}, {young, v[1]}, {mature, v[2]}, {relearning, v[3]}};
      };
      std::vector<QStringList> rows;
      // Walked backwards, so the newest day heads the table while the charts run from oldest to
      // newest.
      for (auto d = s_.year.rbegin(); d != s_.year.rend(); ++d) {
        rows.push_back({DateText(d->date), Count(d->Count()), Count(d->byKind[0]),
                        Count(d->byKind[1]), Count(d->byKind[2]), Count(d->byKind[3])});
      }
      const QString title = Tr(N_("Reviews Per Day - Last 30 Days"));
      const Scale daysAgo{Tr(N_("Days Ago")), 29, true, 7};
      const Scale weeksAgo{Tr(N_("Weeks Ago")), 51, true, 5};
      // Only the first chart has a legend; the second stacks the same four sets in the same order.
      // BarChart reads a scale during the call only, so the addresses of locals will do.
      page(N_("Reviews"),
           {View(BarChart(title, dark, days, sets(byKind), true, &daysAgo)),
            View(BarChart(Tr(N_("Reviews Per Week - Last Year")), dark, weeks, sets(weekly), false,
                          &weeksAgo))},
           Table(table++, Tr(N_("Reviews Per Day - Last Year")),
                 {Tr(N_("Date")), Tr(N_("Reviews")), learning, young, mature, relearning}, rows));
    }
    // The due forecast.
    {
      QStringList days;
      QList<qreal> due;
      std::vector<QStringList> rows;
      for (const auto& [date, n] : s_.dueForecast) {
        days << DateText(date);
        due << n;
        rows.push_back({DateText(date), Count(n)});
      }
      const QString title = Tr(N_("Due In The Next 30 Days"));
      // The 29 goes with a forecast of thirty entries, today being number 0.
      const Scale ahead{Tr(N_("Days From Today")), 29, false, 7};
      page(N_("Due"), {View(BarChart(title, dark, days, {{Tr(N_("Due")), due}}, false, &ahead))},
           Table(table++, title, {Tr(N_("Date")), Tr(N_("Due"))}, rows));
    }
    // True retention per week (chart) and per week and month (table).
    {
      QChart* chart = NewChart(Tr(N_("True Retention Per Week")), dark);
      auto* youngLine = new QLineSeries;
      auto* matureLine = new QLineSeries;
      youngLine->setName(young);
      matureLine->setName(mature);
      std::vector<QStringList> rows;
      for (std::size_t w = 0; w < s_.weeks.size(); ++w) {
        const PeriodRetention& p = s_.weeks[w];
        // A week without reviews gets no point, so the line runs on between its neighbours instead
        // of dropping to 0. The week's index is still used up, which keeps the other points in
        // place.
        if (p.young.total) youngLine->append(static_cast<qreal>(w), 100 * p.young.Rate());
        if (p.mature.total) matureLine->append(static_cast<qreal>(w), 100 * p.mature.Rate());
      }
      for (const auto& [label, periods] :
           {std::pair(Tr(N_("Week")), &s_.weeks), std::pair(Tr(N_("Month")), &s_.months)}) {
        for (auto p = periods->rbegin(); p != periods->rend(); ++p) {
          rows.push_back(
              {label + " " +
                   (p->start.size() > 7 ? DateText(p->start) : QString::fromStdString(p->start)),
               Percent(p->young), Count(p->young.total), Percent(p->mature),
               Count(p->mature.total)});
        }
      }
      // Series and axes must both belong to the chart before they are attached to each other.
      chart->addSeries(youngLine);
      chart->addSeries(matureLine);
      auto* x = new QValueAxis;
      x->setRange(0, static_cast<qreal>(s_.weeks.size() - 1));
      // The x values are mere indexes into the weeks; the dates are in the table.
      x->setLabelsVisible(false);
      auto* y = new QValueAxis;
      y->setRange(0, 100);
      y->setLabelFormat(kPercentLabels);
      chart->addAxis(x, Qt::AlignBottom);
      chart->addAxis(y, Qt::AlignLeft);
      for (QLineSeries* line : {youngLine, matureLine}) {
        line->attachAxis(x);
        line->attachAxis(y);
      }
      page(N_("Retention"), {View(chart)},
           Table(
               table++, Tr(N_("True Retention Per Week And Month")),
               {Tr(N_("Period")), young, Tr(N_("Young Reviews")), mature, Tr(N_("Mature Reviews"))},
               rows));
    }
    // The questions by state.
    {
      QChart* chart = NewChart(Tr(N_("Questions By State")), dark);
      auto* pie = new QPieSeries;
      // states[2] is not read: the young and mature counts stand in its place.
      const std::pair<QString, int> parts[] = {{Tr(N_("New")), s_.states[0]},
                                               {learning, s_.states[1]},
                                               {young, s_.young},
                                               {mature, s_.mature},
                                               {relearning, s_.states[3]}};
      std::vector<QStringList> rows;
      for (const auto& [label, n] : parts) {
        // An empty state would only add a label to a slice of no size, so the pie leaves it out;
        // the table still lists it with 0.
        if (n > 0) pie->append(label + " " + Count(n), n);
        rows.push_back({label, Count(n)});
      }
      chart->addSeries(pie);
      chart->legend()->setAlignment(Qt::AlignRight);
      page(N_("Questions"), {View(chart)},
           Table(table++, chart->title(), {Tr(N_("State")), Tr(N_("Questions"))}, rows));
    }
    // Stability and difficulty.
    for (const auto& [tab, title, h, decimals] :
         {std::tuple(N_("Stability"), N_("Stability In Days"), &s_.stability, 0),
          std::tuple(N_("Difficulty"), N_("Difficulty From 1 To 10"), &s_.difficulty, 0)}) {
      QStringList buckets;
      QList<qreal> counts;
      std::vector<QStringList> rows;
      for (std::size_t i = 0; i < h->counts.size(); ++i) {
        // Bucket i runs from edges[i] to edges[i + 1], and the last one is shown as open-ended.
        // Edges 1, 2, 3 with two counts give "1-2" and "2+", and the last row has an empty upper
        // bound.
        const bool last = i + 2 >= h->edges.size();
        const QString from = Decimal(h->edges[i], decimals);
        const QString to = last ? QString() : Decimal(h->edges[i + 1], decimals);
        buckets << (last ? from + "+" : from + "-" + to);
        counts << h->counts[i];
        rows.push_back({from, to, Count(h->counts[i])});
      }
      const QString chartTitle = Tr(title);
      page(tab, {View(BarChart(chartTitle, dark, buckets, {{Tr(N_("Questions")), counts}}, false))},
           Table(table++, chartTitle, {Tr(N_("From")), Tr(N_("To")), Tr(N_("Questions"))}, rows));
    }
    // The calendar of the year.
    {
      std::vector<QStringList> rows;
      for (auto d = s_.year.rbegin(); d != s_.year.rend(); ++d) {
        if (d->Count() > 0) rows.push_back({DateText(d->date), Count(d->Count())});
      }
      // The view gets the member itself, not a local copy, because it keeps a reference to it.
      page(N_("Calendar"), {new CalendarView(s_.year)},
           Table(table++, Tr(N_("Reviews In The Last Year")), {Tr(N_("Date")), Tr(N_("Reviews"))},
                 rows));
    }
    // Minutes per day.
    {
      QStringList days;
      QList<qreal> minutes;
      std::vector<QStringList> rows;
      for (std::size_t i = s_.year.size() - 30; i < s_.year.size(); ++i) {
        days << DateText(s_.year[i].date);
        minutes << static_cast<qreal>(s_.year[i].milliseconds) / 60000.0;
      }
      // The table covers the whole year and skips days without time spent, while the chart keeps
      // all of its 30 days, zeros included, so that the bars match the scale.
      for (auto d = s_.year.rbegin(); d != s_.year.rend(); ++d) {
        if (d->milliseconds > 0) rows.push_back({DateText(d->date), Minutes(d->milliseconds)});
      }
      const QString title = Tr(N_("Minutes Per Day - Last 30 Days"));
      const Scale daysAgo{Tr(N_("Days Ago")), 29, true, 7};
      QChart* chart = BarChart(title, dark, days, {{Tr(N_("Minutes")), minutes}}, false, &daysAgo);
      page(N_("Time"), {View(chart)},
           Table(table++, Tr(N_("Minutes Per Day")), {Tr(N_("Date")), Tr(N_("Minutes"))}, rows));
    }
  }

 private:
  QString SummaryText() const {
    int month = 0;
    std::int64_t ms = 0;
    for (std::size_t i = s_.year.size() - 30; i < s_.year.size(); ++i) {
      month += s_.year[i].Count();
      ms += s_.year[i].milliseconds;
    }
    int week = 0, all = 0;
    // The first seven entries include today, so the three due figures are cumulative: 5 today and
    // 2 on each following day make 17 within 7 days.
    for (std::size_t i = 0; i < s_.dueForecast.size(); ++i) {
      if (i < 7) week += s_.dueForecast[i].second;
      all += s_.dueForecast[i].second;
    }
    // The arg() overload with several strings fills all markers in one pass, so the percent signs
    // in the inserted values are not taken for markers. The minutes are averaged over all 30 days,
    // idle ones too: 5400000 ms are 90 minutes, shown as 3.0 a day.
    return Tr(N_("Reviews %1 - In The Last 30 Days %2 (%3 Minutes A Day)"))
               .arg(Count(s_.reviews), Count(month),
                    Decimal(static_cast<double>(ms) / 60000.0 / 30, 1)) +
           "\n" +
           Tr(N_("True Retention %1 - Young %2 - Mature %3"))
               .arg(Percent(s_.retention), Percent(s_.youngRetention),
                    Percent(s_.matureRetention)) +
           "\n" +
           Tr(N_("Due Today %1 - Within 7 Days %2 - Within 30 Days %3"))
               .arg(Count(s_.dueForecast.empty() ? 0 : s_.dueForecast[0].second), Count(week),
                    Count(all));
  }

  std::vector<recallix::stats::DeckHistory> decks_;
  Statistics s_;
};

}  // namespace

void ShowStatistics(HWND owner, const std::vector<std::string>& deckPaths) {
  StatisticsDialog dialog(WidgetOf(owner), deckPaths, recallix::review::Now());
  ModalInfo info;
  info.kind = testing::ModalKind::Dialog;
  info.owner = owner;
  info.caption = dialog.windowTitle().toStdString();
  info.templateName = "STATISTICS";
  // The hook has to be armed before exec(), which does not return until the dialog is closed.
  ArmModalHook(&dialog, info);
  dialog.exec();
  // The owner is looked up again after the modal loop and activated only if it is still visible;
  // window() goes from a control to its top-level window.
  if (QWidget* o = WidgetOf(owner); o && o->isVisible()) o->window()->activateWindow();
}

// Lays out and paints the dialog without an event loop or a modal hook, and takes the time as an
// argument instead of asking the clock. Only the tab in front is painted. The result is the
// image's width in device pixels, which is 0 if the grab gave no image.
int DrawStatisticsOnce(const std::vector<std::string>& deckPaths, std::int64_t now) {
  StatisticsDialog dialog(nullptr, deckPaths, now);
  // This must be set before show(), which then does the layout without putting a window on the
  // screen.
  dialog.setAttribute(Qt::WA_DontShowOnScreen);
  dialog.show();
  const QImage image = dialog.grab().toImage();
  dialog.hide();
  return image.width();
}

}  // namespace win
