#pragma once
#include <algorithm>
#include <memory>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include "contest/ContestEventTemplate.h"
#include "contest/ContestRulesBase.h"
#include "model/MultiplierInfo.h"

class CountryLookup;

// A judgement of a whole log by one rules object on this thread (a rescore, a recount): while
// a pass is open, the values the rules read of their log (its modes and category band), of the
// settings (the zone and time-stamp tests), of their own configuration (bands, excluded
// countries, country table, mandatory off periods) and the country file are taken once, when it
// opens; the own country and the country of the call last asked about are kept. The caller
// changes none of them until the pass closes. Other threads and other rules objects never see it.
class RulesJudgingPass {
public:
    explicit RulesJudgingPass(const ContestRulesBase& rules);
    ~RulesJudgingPass();
    RulesJudgingPass(const RulesJudgingPass&) = delete;
    RulesJudgingPass& operator=(const RulesJudgingPass&) = delete;

    // What the rules answered of a QSO's multipliers, a bit a kind (0 country ... 5 zone): whether
    // it could be one, and whether its code is null, for each kind asked.
    struct MultiplierAnswers {
        quint8 couldBeTaken = 0, couldBe = 0, codeTaken = 0, codeNull = 0;
        void tookCouldBe(int kind, bool answer)
        {
            couldBeTaken |= quint8(1u << kind);
            couldBe = answer ? quint8(couldBe | (1u << kind)) : quint8(couldBe & ~(1u << kind));
        }
        void tookCode(int kind, const QString& code)
        {
            codeTaken |= quint8(1u << kind);
            codeNull = code.isNull() ? quint8(codeNull | (1u << kind)) : quint8(codeNull & ~(1u << kind));
        }
    };

    struct Values {
        const ContestRulesBase* rules = nullptr;
        Values* previous = nullptr;
        QStringList modes;
        QString categoryBand;
        bool everyCategoryBand = false; // "All" or "Three Bands"
        QList<quint64> bands;
        std::shared_ptr<const QSet<QString>> excludedCountries;
        std::shared_ptr<const CountryTable> countryTable;
        bool hasRegionTable = false;
        MandatoryOffPeriods offPeriods;
        bool doNotSuspectZones = false;
        bool doNotSuspectTimeStamp = false;
        std::shared_ptr<const CountryLookup> countries;
        bool myInfoTaken = false;
        MultiplierInfoPtr myInfo;
        // What was learnt of the call last asked about: the rules ask about one QSO's call
        // many times in a row (its flags, its points, its keys, the score's projection), and
        // each answer is worked out once for it.
        struct CallFacts {
            // The call's characters, copied: keeping them takes no share of the caller's text.
            QVarLengthArray<char16_t, 24> call;
            bool infoTaken = false;
            MultiplierInfoPtr info;
            // The base rules' viability of the call with the mode and band last asked about.
            bool viableTaken = false;
            QString viableMode;
            quint64 viableBand = 0;
            bool viable = false;
        };
        CallFacts last;
        // The QSO whose flags were just judged (RulesJudgingPass::judged) and what the rules
        // answered then of its multipliers: its validation takes those answers.
        const TransientQso* judgedQso = nullptr;
        MultiplierAnswers judgedAnswers;
        // The facts of this call: those kept when it is the call last asked about, else none yet.
        CallFacts& factsFor(const QString& call)
        {
            const QStringView view(call);
            const char16_t* text = view.utf16();
            const qsizetype size = view.size();
            if (size != last.call.size() || !std::equal(text, text + size, last.call.cbegin())) {
                last.call.resize(size);
                std::copy(text, text + size, last.call.begin());
                last.infoTaken = false;
                last.viableTaken = false;
            }
            return last;
        }
    };

    // From here until the next call, validating the multipliers of qso (null: of none) takes
    // what the rules answered of it when its flags were judged. qso changes meanwhile only in
    // ways those answers do not read (its own flags).
    void judged(const TransientQso* qso, const MultiplierAnswers& answers)
    {
        m_values.judgedQso = qso;
        m_values.judgedAnswers = answers;
    }

    // The pass open on this thread for these rules; null when there is none.
    static Values* openFor(const ContestRulesBase* rules);
    // Runs work with no pass open on this thread (a value a pass keeps is taken without it).
    template <typename Work> static auto withoutPass(Work work)
    {
        Values* const open = current();
        setCurrent(nullptr);
        struct Restore {
            Values* open;
            ~Restore() { RulesJudgingPass::setCurrent(open); }
        } restore{open};
        return work();
    }

private:
    static Values* current();
    static void setCurrent(Values* v);
    Values m_values;
};
