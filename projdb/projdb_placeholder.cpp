// Placeholder until the folder's first source arrives; delete it then.
