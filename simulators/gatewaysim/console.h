#pragma once

#include <string>

namespace gatewaysim {

class Simulator;

// Commands on standard input, one per line, each answered by one line on
// standard output. End of input leaves the simulator running.
class Console {
public:
    explicit Console(Simulator& simulator)
        : m_sim(simulator)
    {
    }
    ~Console();

    void watch();
    // The answer line for one command line (empty for a blank line).
    std::string execute(const std::string& line);

private:
    void readInput();
    std::string submitted(const std::string& argument);

    Simulator& m_sim;
    std::string m_pending;
    bool m_watching = false;
};

} // namespace gatewaysim
