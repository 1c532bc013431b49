#pragma once
// Picks one object from several groups: a group is chosen with the chance of its weight among
// all weights, then one of its objects uniformly. Filled once by its owner, then shared by
// readers on any thread: the groups are published whole under the object's lock.
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "model/PracticeRandom.h"

template <typename T> class WeightedGenerator {
public:
    WeightedGenerator() = default;
    // One group at weight 100.
    explicit WeightedGenerator(QList<T> group) { addArray(std::move(group), 100); }

    void addArray(QList<T> group, quint64 weight)
    {
        QMutexLocker lock(&m_mutex);
        auto next = std::make_shared<State>(m_state ? *m_state : State{});
        next->groups.push_back(std::make_shared<const QList<T>>(std::move(group)));
        next->weights.push_back(weight);
        next->prefixSums.push_back((next->prefixSums.empty() ? 0 : next->prefixSums.back()) + weight);
        m_state = std::move(next);
    }

    // Nothing with no groups, a total weight of 0 or an empty chosen group.
    std::optional<T> nextValue(PracticeRandom& random = PracticeRandom::shared()) const
    {
        std::shared_ptr<const State> state;
        {
            QMutexLocker lock(&m_mutex);
            state = m_state;
        }
        if (!state || state->prefixSums.empty() || state->prefixSums.back() == 0)
            return std::nullopt;
        const quint64 r = random.below(state->prefixSums.back());
        for (size_t i = 0; i < state->prefixSums.size(); ++i) {
            if (state->prefixSums[i] > r) {
                const QList<T>& group = *state->groups[i];
                if (group.isEmpty())
                    return std::nullopt;
                return group.at(qsizetype(random.below(quint64(group.size()))));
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
};

using WeightedObjectGenerator = WeightedGenerator<QString>;
