#pragma once

#include <functional>
#include <map>

class QWidget;
struct CUiContext;

// The windows the main frame hosts, by hub window id: the pages of the main view
// and the two docking panes. Each page or pane folder registers its factory, so
// the frame never names them; an id without a factory gets a placeholder.
class CPageRegistry {
public:
    using Factory = std::function<QWidget*(CUiContext& ui, QWidget* parent)>;

    void Register(int windowId, Factory factory) { m_factories[windowId] = std::move(factory); }
    bool Has(int windowId) const { return m_factories.count(windowId) != 0; }
    // The new window, or null without a factory.
    QWidget* Create(int windowId, CUiContext& ui, QWidget* parent) const
    {
        const auto it = m_factories.find(windowId);
        return it != m_factories.end() ? it->second(ui, parent) : nullptr;
    }

private:
    std::map<int, Factory> m_factories;
};
