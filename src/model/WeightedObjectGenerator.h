#pragma once
// Picks one object from several groups: a group is chosen with the chance of its weight among
// all weights, then one of its objects uniformly. Filled once by its owner, then shared by
// readers on any thread: each filling publishes the groups whole as a new state, which lives
// as long as the object, so that a draw reads the current state without a lock.
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "model/PracticeRandom.h"

template <typename T> class WeightedGenerator {
public:
    WeightedGenerator() = default;
    // One group at weight 100.
    explicit WeightedGenerator(QList<T> group) { addArray(std::move(group), 100); }

    WeightedGenerator(const WeightedGenerator&) = delete;
    WeightedGenerator& operator=(const WeightedGenerator&) = delete;

    void addArray(QList<T> group, quint64 weight)
    {
        QMutexLocker lock(&m_mutex);
        auto next = std::make_shared<State>(m_state ? *m_state : State{});
        next->groups.push_back(std::make_shared<const QList<T>>(std::move(group)));
        next->weights.push_back(weight);
        next->prefixSums.push_back((next->prefixSums.empty() ? 0 : next->prefixSums.back()) + weight);
        m_state = std::move(next);
        m_published.push_back(m_state);
        m_current.store(m_state.get(), std::memory_order_release);
    }

    // Nothing with no groups, a total weight of 0 or an empty chosen group. The group and the
    // object are drawn in one hold of the engine.
    std::optional<T> nextValue(PracticeRandom& random = PracticeRandom::shared()) const
    {
        const State* state = m_current.load(std::memory_order_acquire);
        if (!state || state->prefixSums.empty() || state->prefixSums.back() == 0)
            return std::nullopt;
        PracticeRandom::Draws draws(random);
        const quint64 r = draws.below(state->prefixSums.back());
        for (size_t i = 0; i < state->prefixSums.size(); ++i) {
            if (state->prefixSums[i] > r) {
                const QList<T>& group = *state->groups[i];
                if (group.isEmpty())
                    return std::nullopt;
                return group.at(qsizetype(draws.below(quint64(group.size()))));
            }
        }
        return std::nullopt;
    }

    QList<quint64> arrayWeights() const
    {
        QMutexLocker lock(&m_mutex);
        return m_state ? QList<quint64>(m_state->weights.begin(), m_state->weights.end()) : QList<quint64>{};
    }
    QList<quint64> prefixSums() const
    {
        QMutexLocker lock(&m_mutex);
        return m_state ? QList<quint64>(m_state->prefixSums.begin(), m_state->prefixSums.end())
                       : QList<quint64>{};
    }
    // The groups in order (shared, never changed).
    QList<std::shared_ptr<const QList<T>>> objectArrays() const
    {
        QMutexLocker lock(&m_mutex);
        return m_state ? QList<std::shared_ptr<const QList<T>>>(m_state->groups.begin(), m_state->groups.end())
                       : QList<std::shared_ptr<const QList<T>>>{};
    }

private:
    struct State {
        std::vector<std::shared_ptr<const QList<T>>> groups;
        std::vector<quint64> weights;
        std::vector<quint64> prefixSums;
    };
    mutable QMutex m_mutex;
    std::shared_ptr<const State> m_state;
    // Every state published (a draw may still read an earlier one) and the current one.
    std::vector<std::shared_ptr<const State>> m_published;
    std::atomic<const State*> m_current{nullptr};
};

using WeightedObjectGenerator = WeightedGenerator<QString>;
