#pragma once
// The window "3D Display of Saved Graphs": a series of saved spectrum files of one spectrometer
// and one kind (scope, absorbance, transmittance or irradiance) shown like a store-to-RAM block,
// with the measurement number (the file's place in the series) as the second coordinate.
#include "modes/graphseries.h"
#include "modes/seriesview.h"
#include "modes/seriescontrols.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollBar;

namespace platform {
class Chart;
class ChartSeries;
class RadioGroup;
class SurfaceChart;
class SurfaceSeries;
} // namespace platform

namespace modes {

class TForm3D : public QDialog, public SeriesHandlers<TForm3D> {
    Q_OBJECT
    friend class SeriesHandlers<TForm3D>;

public:
    explicit TForm3D(QWidget *parent = nullptr);
    ~TForm3D() override;

    QAction *btnLoad;
    QAction *Exit1;
    platform::RadioGroup *SortOrderGroup;
    platform::SurfaceChart *Chart_3D;
    platform::SurfaceSeries *Series1;
    QCheckBox *InvertDepthBox;
    QCheckBox *InvertXBox;
    QCheckBox *SwapBox;
    QCheckBox *FullYBox;
    QLineEdit *EdtLowWav;
    QLineEdit *EdtUpWav;
    QLineEdit *EdtLowScan;
    QLineEdit *EdtUpScan;
    QLineEdit *EdtLowCount;
    QLineEdit *EdtUpCount;
    QGroupBox *CountsGroup;
    QPushButton *ZoomBtn;
    QPushButton *UnzoomBtn;
    platform::Chart *Chart_2D1;
    platform::ChartSeries *FastLineSeries1;
    QGroupBox *SpectrumGroup;
    QScrollBar *ScrollBar1;
    QLineEdit *EdtMeasNum;
    QLineEdit *EdtTimestamp;
    QLineEdit *EdtFilename;
    QLineEdit *EdtFileAge;
    QCheckBox *In3D1;
    platform::Chart *Chart_2D2;
    platform::ChartSeries *FastLineSeries2;
    QGroupBox *SeriesGroup;
    QScrollBar *ScrollBar2;
    QLineEdit *edtpixel;
    QLineEdit *edtwavelength;
    QCheckBox *In3D2;
    QPushButton *SaveGraphsButton;

    // The open dialog's filter index of the last load: the kind of the files.
    int FileKind = 1;
    bool GraphsLoaded() const { return m_loaded; }
    int FileCount() const { return SavedGraphs.count(); }
    const SeriesView &view() const { return m_view; }

    void btnLoadClick();
    void Exit1Click();
    void ZoomBtnClick();
    void SaveGraphsButtonClick();

private:
    SeriesWidgets widgets() const;
    void apply();
    // The chart and group titles of the file kind.
    void showKind(GraphKind kind);

    GraphSeriesSource m_source{SavedGraphs};
    SeriesView m_view{m_source};
    bool m_loaded = false;
};

extern TForm3D *Form3D;

} // namespace modes
