#pragma once

// Every event of the program, one header per feature. Included together by a test,
// so two features giving the same id or name fail to compile.
#include "hub/events/connection.h"
#include "hub/events/gateway.h"
#include "hub/events/linktest.h"
#include "hub/events/lists.h"
#include "hub/events/module.h"
#include "hub/events/network.h"
#include "hub/events/options.h"
#include "hub/events/remote.h"
#include "hub/events/terminal.h"
#include "hub/events/topology.h"
#include "hub/events/transfer.h"
