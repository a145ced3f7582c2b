// What the three index sources share when they start filling the tables.
#ifndef AVIPLUG_INDEX_TABLE_READY_H
#define AVIPLUG_INDEX_TABLE_READY_H

#include "aviplug/index_list.h"

// An empty table to fill: the existing one cleared, or a new one where
// there is none (and `create` asks for one).
void MakeTableReady(CIndexList*& table, bool create = true);

#endif
