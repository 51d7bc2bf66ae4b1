#pragma once
// The parts that the windows over a SeriesView (the store-to-RAM window, the 3D display of saved
// graphs) make and lay out alike, into the form's members of the same names. The widgets are made
// in the order the Tab key goes through them.
#include "modes/serieswidgets.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "platform/screenfit.h"

#include <QByteArray>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <vector>

namespace modes {

// The view's controls, into the column on the left: "Adjust View" with its four boxes, the ranges
// of wavelength, of the second coordinate (its edits "EdtLow<depth>" and "EdtUp<depth>", the
// group's caption and unit) and of counts, and the row of Zoom and Unzoom. Answers the counts'
// group.
template <typename Form>
QGroupBox *AddSeriesViewControls(Form *form, QVBoxLayout *column, QLineEdit *&lowDepth, QLineEdit *&upDepth,
                                 const char *depth, const QString &depthCaption, const QString &depthUnit)
{
    form->InvertDepthBox = NamedBox(form, "InvertDepthBox", QStringLiteral("Invert Depth Axis"));
    form->InvertXBox = NamedBox(form, "InvertXBox", QStringLiteral("Invert X Axis"));
    form->SwapBox = NamedBox(form, "SwapBox", QStringLiteral("Transpose Axes"));
    form->FullYBox = NamedBox(form, "FullYBox", QStringLiteral("Autoscale Y Axis"));
    form->FullYBox->setChecked(true);
    form->EdtLowWav = NamedEdit(form, "EdtLowWav");
    form->EdtUpWav = NamedEdit(form, "EdtUpWav");
    lowDepth = NamedEdit(form, (QByteArray("EdtLow") + depth).constData());
    upDepth = NamedEdit(form, (QByteArray("EdtUp") + depth).constData());
    form->EdtLowCount = NamedEdit(form, "EdtLowCount");
    form->EdtUpCount = NamedEdit(form, "EdtUpCount");
    form->ZoomBtn = new QPushButton(QStringLiteral("Zoom"), form);
    form->ZoomBtn->setObjectName(QStringLiteral("ZoomBtn"));
    form->UnzoomBtn = new QPushButton(QStringLiteral("Unzoom"), form);
    form->UnzoomBtn->setObjectName(QStringLiteral("UnzoomBtn"));

    QWidget *controls = column->parentWidget();
    auto *adjust = new QGroupBox(QStringLiteral("Adjust View"), controls);
    auto *boxes = new QVBoxLayout(adjust);
    for (QCheckBox *box : {form->InvertDepthBox, form->InvertXBox, form->SwapBox, form->FullYBox})
        boxes->addWidget(box);
    QGroupBox *counts =
        RangeGroup(controls, QStringLiteral("Select Counts Range"), form->EdtLowCount, form->EdtUpCount, {});
    column->addWidget(adjust);
    column->addWidget(RangeGroup(controls, QStringLiteral("Select Wavelength Range"), form->EdtLowWav,
                                 form->EdtUpWav, QStringLiteral("nm")));
    column->addWidget(RangeGroup(controls, depthCaption, lowDepth, upDepth, depthUnit));
    column->addWidget(counts);
    auto *zoomRow = new QHBoxLayout;
    zoomRow->addWidget(form->ZoomBtn);
    zoomRow->addWidget(form->UnzoomBtn);
    column->addLayout(zoomRow);
    return counts;
}

struct SeriesChartGroups {
    QGroupBox *spectrum = nullptr;
    QGroupBox *trace = nullptr;
    QHBoxLayout *layout = nullptr;  // the form's: the column on the left, the charts on the right
};

// The charts: the surface (its depth axis titled depthTitle) in "3D Graph" above; below, in
// "2D Counts vs Wavelength", the spectrum's chart with its bar, the "Measurement #" edit, the
// form's own edits (made by ownEdits, which answers them captioned) and the "3D" box, and in
// traceCaption the trace's chart (along depthTitle) with its bar, the "Pixel #" and "Wavelength"
// edits and the "3D" box. The column of controls goes on the left of the form's layout.
template <typename Form, typename OwnEdits>
SeriesChartGroups AddSeriesCharts(Form *form, QWidget *controls, const QString &depthTitle,
                                  const QString &traceCaption, int editWidth, OwnEdits ownEdits)
{
    form->Chart_3D = SeriesSurfaceChart(form, depthTitle);
    form->Series1 = &form->Chart_3D->series();
    auto *surface = new QGroupBox(QStringLiteral("3D Graph"), form);
    (new QVBoxLayout(surface))->addWidget(form->Chart_3D);

    form->Chart_2D1 = SeriesChart2D(form, "Chart_2D1", QStringLiteral("Wavelength [nm]"), form->FastLineSeries1);
    form->ScrollBar1 = SeriesScrollBar(form, "ScrollBar1");
    form->EdtMeasNum = NamedEdit(form, "EdtMeasNum", true);
    std::vector<QWidget *> spectrumSide{Captioned(form, QStringLiteral("Measurement #"), form->EdtMeasNum, {})};
    for (QWidget *w : ownEdits())
        spectrumSide.push_back(w);
    form->In3D1 = NamedBox(form, "In3D1", QStringLiteral("3D"));
    spectrumSide.push_back(form->In3D1);
    form->Chart_2D2 = SeriesChart2D(form, "Chart_2D2", depthTitle, form->FastLineSeries2);
    form->ScrollBar2 = SeriesScrollBar(form, "ScrollBar2");
    form->edtpixel = NamedEdit(form, "edtpixel", true);
    form->edtwavelength = NamedEdit(form, "edtwavelength", true);
    form->In3D2 = NamedBox(form, "In3D2", QStringLiteral("3D"));
    for (QLineEdit *edit : {form->EdtMeasNum, form->edtpixel, form->edtwavelength})
        edit->setFixedWidth(editWidth);

    SeriesChartGroups groups;
    groups.spectrum = SeriesChartGroup(form, QStringLiteral("2D Counts vs Wavelength"), form->Chart_2D1,
                                       form->ScrollBar1, spectrumSide);
    groups.trace = SeriesChartGroup(form, traceCaption, form->Chart_2D2, form->ScrollBar2,
                                    {Captioned(form, QStringLiteral("Pixel #"), form->edtpixel, {}),
                                     Captioned(form, QStringLiteral("Wavelength"), form->edtwavelength,
                                               QStringLiteral("nm")),
                                     form->In3D2});
    auto *charts = new QVBoxLayout;
    charts->addWidget(surface, 3);
    auto *lower = new QHBoxLayout;
    lower->addWidget(groups.spectrum);
    lower->addWidget(groups.trace);
    charts->addLayout(lower, 2);
    // The column of controls scrolls where the screen is too low for it.
    auto *column = new platform::NaturalScrollArea(form);
    column->setObjectName(QStringLiteral("ControlsScroll"));
    column->setFrameShape(QFrame::NoFrame);
    column->setWidgetResizable(true);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->setWidget(controls);
    column->setMinimumWidth(controls->sizeHint().width() + column->verticalScrollBar()->sizeHint().width());
    groups.layout = new QHBoxLayout(form);
    groups.layout->addWidget(column);
    groups.layout->addLayout(charts, 1);
    return groups;
}

} // namespace modes
