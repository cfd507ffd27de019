~end_if
