#pragma once
// A grid of spectrum thumbnails, one per spectrum of a set, titled with the spectra's
// names: two per column, the columns left to right. The windows refer to the set's spectra,
// so the owner keeps the set alive while they are shown and empties the list (RemoveAll)
// before the set changes.
//
// Both scroll handlers share one position; the windows move with it along the handler's
// direction. The list shows the bar its creator switches on (the fitter-settings dialog: the
// horizontal one, as the columns run left to right); an arrow moves it by a whole client
// width, the trough by 0.8 of it. Neither the wheel nor the keys scroll the list.
//
// The grid is laid out over the client area the list has: a list filled before its window
// had its size, or resized since, places its windows anew.
//
// The list has WindowCount windows, but a window is made only when it comes into view (or is
// asked for by WindowAt): a set of a million spectra costs the windows the view shows. The
// first eight windows, which hold the set's curves, stay once made; a later window that
// leaves the view is destroyed and made again when it comes back (WindowMade gives it what
// a subclass shows in it).

#include "windows/spec_window_layout.h"

#include <QAbstractScrollArea>

#include <map>
#include <vector>

class CSpecWindow;
class QScrollBar;
class SpectraSet;

class CSpecWindowList : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CSpecWindowList(QWidget* parent = nullptr);
    ~CSpecWindowList() override;

    // Destroys every window; position 0.
    void RemoveAll();
    // count empty windows in the grid (made as they come into view).
    void CreateWindows(int count);
    // One window per spectrum; the first eight get their name and spectrum in black.
    void SetSpectra(const SpectraSet& set);

    bool GetSpectralFill() const { return m_spectralFill; }
    void SetSpectralFill(bool fill) { m_spectralFill = fill; }

    int WindowCount() const { return m_count; }
    // Window i (made now if it was not), null outside 0 .. WindowCount() - 1. A window out of
    // view may be destroyed when the list scrolls: the pointer is not kept.
    CSpecWindow* WindowAt(int i);
    // The windows made so far (tests: what the list costs).
    int MadeWindowCount() const { return static_cast<int>(m_windows.size()); }
    int GetScrollPosition() const { return m_scrollPosition; }

    // The scroll handlers; position for the thumb codes.
    void OnVScroll(spec_layout::ScrollCode code, int position = 0);
    void OnHScroll(spec_layout::ScrollCode code, int position = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Window i was just made (empty, at its place): a subclass gives it what it shows there.
    virtual void WindowMade(int i, CSpecWindow& window);
    // The windows made so far, by index.
    const std::map<int, CSpecWindow*>& MadeWindows() const { return m_windows; }

private:
    // The first windows, which SetSpectra fills, stay once made.
    static constexpr int kKeptWindows = 8;

    void Scroll(Qt::Orientation orientation, spec_layout::ScrollCode code, int position);
    // The client extent along a direction: the page of its bar.
    int Page(Qt::Orientation orientation) const;
    QScrollBar* Bar(Qt::Orientation orientation) const;
    // The bar's range, page and steps for the windows, at value.
    void SetBar(Qt::Orientation orientation, int value);
    // An arrow or trough click of a bar: the step of the scroll handler instead of the bar's own.
    void OnBarAction(Qt::Orientation orientation, int action);
    // Places the made windows at the scroll position, makes those the view shows and
    // destroys the later ones it no longer shows.
    void PlaceWindows();
    QRect PlacedCell(int i) const;
    CSpecWindow* Make(int i);

    std::map<int, CSpecWindow*> m_windows; // the windows made, by index
    int m_count = 0;
    QRect m_client; // the client area CreateWindows laid the grid out in
    int m_scrollPosition = 0;
    Qt::Orientation m_scrollDirection = Qt::Vertical;
    bool m_spectralFill = false;
    bool m_scrolling = false;
};
