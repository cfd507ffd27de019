~begin_scope
~begin_scope
*TIME
0.1
~end_scope
~end_scope
~end_scope
