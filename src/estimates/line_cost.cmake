# The line-cost rule and the sums: a library of its own below the data module, whose calculated fields
# use it, though its files stand with the estimates.
set(COSTREL_LINE_COST_HEADERS line_cost.h section_rule.h rounding.h estimate_sums.h)
costrel_library(costrel_estimates
  FOLDER estimates
  HEADERS ${COSTREL_LINE_COST_HEADERS}
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/line_cost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/section_rule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rounding.cpp
    ${CMAKE_CURRENT_LIST_DIR}/estimate_sums.cpp
  LIBS Qt6::Core
  PRIVATE costrel_money)
