# Resource embedding: filled in with the resources component.
