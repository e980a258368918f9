// A form of a given type with its shipped rule file, for the worked examples of the rule files:
// document text in, one recalculation pass at a time, figures and check messages out.
#pragma once

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "forms/FormDocument.h"
#include "forms/rules/RuleEngine.h"

class RuleForm {
public:
    // typeCode "TFRMPIT_38" loads EXPR/FRMPIT_38.EXP; rows[k-1] rows are added to series k first.
    explicit RuleForm(const QString& typeCode, const QString& text = QString(), const QList<int>& rows = {})
        : doc_(FormDocument::create(typeCode)), engine_(*doc_) {
        for (int k = 0; k < rows.size(); ++k)
            for (int i = 0; i < rows[k]; ++i)
                doc_->AddSeriesRow(k + 1);
        start(typeCode, text);
    }
    // The rows of the series as a stored document names them (FOR_SERIES, e.g. ";1;2;").
    struct SeriesText {
        QString text;
    };
    RuleForm(const QString& typeCode, const QString& text, const SeriesText& series)
        : doc_(FormDocument::create(typeCode)), engine_(*doc_) {
        if (!series.text.isEmpty()) doc_->ExpandSeries(series.text);
        start(typeCode, text);
    }

    // Applies more document text and runs one pass; a second pass must change nothing, since the
    // window runs exactly one pass after every edit.
    void Set(const QString& text) {
        doc_->ApplyDocumentText(text);
        engine_.Recalculate();
        const QString after = doc_->BuildDocumentText();
        engine_.Recalculate();
        settledInOnePass_ = doc_->BuildDocumentText() == after;
    }

    bool loaded() const { return loaded_; }
    bool settledInOnePass() const { return settledInOnePass_; }
    bool settled() const { return settledInOnePass_; }
    const QStringList& failures() const { return failures_; }
    double Number(int field) const { return doc_->GetFieldText(field).toDouble(); }
    QString Text(int field) const { return doc_->GetFieldText(field); }
    QString Hints() const { return engine_.ErrorHints().join(u'\n'); }
    FormDocument& doc() { return *doc_; }
    RuleEngine& engine() { return engine_; }

private:
    void start(const QString& typeCode, const QString& text) {
        loaded_ = engine_.LoadRules(typeCode.mid(1) + QStringLiteral(".EXP"));
        engine_.onFailure = [this](int line, const QString& expression, const QString& error) {
            failures_ << QStringLiteral("%1: %2 (%3)").arg(line + 1).arg(expression.left(120), error);
        };
        Set(text);
    }

    std::unique_ptr<FormDocument> doc_;
    RuleEngine engine_;
    bool loaded_ = false;
    bool settledInOnePass_ = false;
    QStringList failures_;
};

// A return worked out by hand: the figures typed, the figures the rules must reach and, where
// the example is about one, a part of the check message it must show.
struct WorkedExample {
    const char* name;
    const char* figures;
    std::vector<std::pair<int, double>> expected;
    const char* message = nullptr; // none at all when null
};

// A form filled with the example's figures: its rules loaded, no line failing, settled in the
// one pass the window runs, every expected figure reached and no message but the expected one.
inline void ExpectWorkedExample(const RuleForm& form, const WorkedExample& ex) {
    ASSERT_TRUE(form.loaded());
    EXPECT_TRUE(form.settledInOnePass());
    EXPECT_EQ(form.failures(), QStringList());
    for (const auto& [field, value] : ex.expected)
        EXPECT_NEAR(form.Number(field), value, 0.001)
            << "field " << field << " = " << form.Text(field).toStdString();
    if (ex.message)
        EXPECT_TRUE(form.Hints().contains(QString::fromUtf8(ex.message))) << form.Hints().toStdString();
    else
        EXPECT_EQ(form.Hints(), QString());
}
